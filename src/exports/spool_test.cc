#include "exports/spool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/files.h"
#include "test_util.h"

namespace feedbridge::exports {
namespace {

// The spool gives back exactly the text appended, in order, whether it all
// stayed in memory or most of it went through the temporary file, and
// leaves nothing beside the path.
TEST(RecordSpoolTest, GivesBackTheTextInOrderBelowAndBeyondTheMemoryShare) {
  struct Case {
    const char* name;
    std::size_t pieces;
  };
  const std::string piece = "\n      <Record>\n          <BarName>Pen &amp; 7</BarName>";
  const std::size_t beyond = 3 * RecordSpool::kMemoryShare / piece.size();
  for (const Case& c : {Case{"a day", 1000}, Case{"three shares", beyond}}) {
    SCOPED_TRACE(c.name);
    test::ScopedTempDir dir;
    const std::string path = dir.path() + "out.xml";
    std::string expected = "head";
    RecordSpool spool;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      const std::string text = piece + std::to_string(i);
      spool.buffer()->append(text);
      spool.settle();
      expected += text;
    }
    EXPECT_LT(spool.buffer()->size(), RecordSpool::kMemoryShare + 2 * piece.size());
    ASSERT_TRUE(spool.error().ok()) << spool.error().text();
    platform::PendingFile file;
    ASSERT_TRUE(platform::PendingFile::open(path, &file).ok());
    ASSERT_TRUE(file.write("head").ok());
    ASSERT_TRUE(spool.copyTo(file).ok());
    ASSERT_TRUE(file.commit().ok());
    EXPECT_TRUE(test::readFile(path) == expected);
    EXPECT_EQ(std::set<std::string>{"out.xml"}, test::namesIn(dir.path()));
  }
}

}  // namespace
}  // namespace feedbridge::exports
