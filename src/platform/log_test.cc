#include "platform/log.h"

#include <gtest/gtest.h>

namespace feedbridge {
namespace {

TEST(LogLineTest, MessageThenEachValueAfterOneBlank) {
  EXPECT_EQ("  fail\n", logLineRest("fail", {}));
  EXPECT_EQ("  err Error 1146: Table 'feedhall2.x' doesn't exist 0\n",
            logLineRest("err", {"Error 1146: Table 'feedhall2.x' doesn't exist", "0"}));
  EXPECT_EQ("   update feedp err  two\n", logLineRest(" update feedp err", {"", "two"}));
}

TEST(LogLineTest, TimestampsHaveFixedWidth) {
  platform::LocalTime t{2021, 1, 5, 7, 8, 9, 45000000};
  EXPECT_EQ("2021/01/05 07:08:09.045", platform::logTimestamp(t));
  EXPECT_EQ("2021/01/05 07:08:09", platform::fatalTimestamp(t));
  EXPECT_EQ("2021-01-05 07:08:09", platform::isoDateTime(t));
}

}  // namespace
}  // namespace feedbridge
