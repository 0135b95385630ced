/*
 * Runs File, PendingFile and the text helpers against the real system: files are written through
 * one interface and checked through another, either the test helpers or bare Win32 calls. The
 * fixture's tests build their paths with at(). Where the system supplies the reason for a failure,
 * the expected text comes from systemMessage rather than from a literal.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/system_text_win.h"
#include "test_util.h"

namespace feedbridge::platform {
namespace {

// Gives INVALID_FILE_ATTRIBUTES when the path cannot be looked up, which the tests also use to
// tell that a file is gone.
DWORD attributesOf(const std::string& path) { return GetFileAttributesW(toUtf16(path).c_str()); }

// Has the same shape as the text pathError builds, so the path must be spelled exactly as it was
// passed to the open.
std::string openError(const std::string& path, DWORD code) {
  return "open " + path + ": " + systemMessage(code);
}

class FileWinTest : public testing::Test {
 protected:
  // A path in the scratch directory with Windows separators, as a caller on
  // Windows writes it.
  std::string at(const std::string& name) const {
    // The name is appended without a separator, so the directory's path has to end in one.
    std::string path = dir_.path() + name;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  // Googletest builds a new fixture object for each test, so no test sees another's files.
  test::ScopedTempDir dir_;
};

TEST_F(FileWinTest, CreatesAnOrdinaryWritableFile) {
  const std::string path = at("out.xml");
  File file;
  ASSERT_TRUE(File::openForWriting(path, &file).ok());
  ASSERT_TRUE(file.write("<DataXML/>").ok());
  file.close();
  DWORD attributes = attributesOf(path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY), 0u);
  EXPECT_EQ(test::readFile(path), "<DataXML/>");
}

TEST_F(FileWinTest, KeepsAnExistingFileAndItsAttributes) {
  const std::string path = at("old.xml");
  test::writeFile(path, "earlier content");
  // With CREATE_ALWAYS, CreateFileW refuses a hidden file unless the call asks for that attribute
  // too. OPEN_ALWAYS opens it and ignores the attributes passed for a file that exists.
  ASSERT_TRUE(SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  File file;
  Error err = File::openForWriting(path, &file);
  ASSERT_TRUE(err.ok()) << err.text();
  file.close();
  EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
  SetFileAttributesW(toUtf16(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(test::readFile(path), "earlier content");
}

// A device gives its bytes when someone types them, perhaps never.
TEST_F(FileWinTest, OnlyFilesOnADiskAreRead) {
  File file;
  // NUL opens without error; GetFileType then reports neither disk nor pipe. openForReading closes
  // that handle and returns before it touches `file`.
  EXPECT_EQ(File::openForReading("NUL", &file).text(), "open NUL: is a device, not a file");
  EXPECT_FALSE(file.isOpen());
}

// The temporary file of a writer whose process has ended is removed by the
// next writer to the same path; one still open stays.
TEST_F(FileWinTest, NextWriterRemovesWhatAnEndedOneLeft) {
  const std::string path = at("out.xml");
  const std::string self = std::to_string(GetCurrentProcessId());
  // Ten digits are the most removeAbandoned accepts, and 4294967292 still fits a DWORD, so the
  // name passes its checks and OpenProcess decides.
  const std::string ended = at(".out.xml.4294967292-0.tmp");      // no process has this id
  // An id equal to this process's own skips the running check and goes straight to deletion.
  const std::string earlier = at(".out.xml." + self + "-7.tmp");  // an earlier process's
  const std::string open = at(".out.xml." + self + "-8.tmp");
  // "notes" has no dash, so it does not parse as a process id and a number, and the file is left
  // alone.
  const std::string other = at(".out.xml.notes.tmp");
  for (const std::string& p : {ended, earlier, open, other}) test::writeFile(p, "part");
  // Share mode 0 makes DeleteFileW fail, just as the handle of a PendingFile does. Since the id is
  // our own, this handle is all that keeps the file.
  HANDLE held = CreateFileW(toUtf16(open).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PendingFile file;
  // The clean-up happens here, not in commit. The new file, numbered 0, matches the scan too and
  // survives because its handle shares nothing.
  ASSERT_TRUE(PendingFile::open(path, &file).ok());
  ASSERT_TRUE(file.write("doc").ok());
  ASSERT_TRUE(file.commit().ok());
  CloseHandle(held);
  EXPECT_EQ(attributesOf(ended), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributesOf(earlier), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributesOf(open), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributesOf(other), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(test::readFile(path), "doc");
}

TEST_F(FileWinTest, OthersMayReadAndWriteWhileTheFileIsOpen) {
  const std::string path = at("shared.xml");
  File file;
  ASSERT_TRUE(File::openForWriting(path, &file).ok());
  // Sharing is checked both ways: this call must also allow the read and write access that `file`
  // already holds, or it would fail whatever openForWriting shares.
  HANDLE other = CreateFileW(toUtf16(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

TEST_F(FileWinTest, ErrorTextsNameTheOperationThePathAndTheSystemsReason) {
  const std::string folder = at("folder");
  ASSERT_TRUE(CreateDirectoryW(toUtf16(folder).c_str(), nullptr));

  File file;
  const std::string noDir = at("no-such-dir\\out.xml");
  EXPECT_EQ(File::openForWriting(noDir, &file).text(), openError(noDir, ERROR_PATH_NOT_FOUND));
  const std::string noFile = at("missing.xml");
  EXPECT_EQ(File::openForReading(noFile, &file).text(), openError(noFile, ERROR_FILE_NOT_FOUND));
  // Opening for writing does not pass FILE_FLAG_BACKUP_SEMANTICS, without which CreateFileW denies
  // access to a directory.
  EXPECT_EQ(File::openForWriting(folder, &file).text(), openError(folder, ERROR_ACCESS_DENIED));
  // Each failed open returned before changing `file`, so one object serves all three.
  EXPECT_FALSE(file.isOpen());
}

TEST_F(FileWinTest, ADirectoryOpensForReadingAndFailsWhenRead) {
  const std::string folder = at("folder.xml");
  ASSERT_TRUE(CreateDirectoryW(toUtf16(folder).c_str(), nullptr));
  File file;
  Error err = File::openForReading(folder, &file);
  ASSERT_TRUE(err.ok()) << err.text();
  std::string bytes;
  err = file.readAll(&bytes);
  EXPECT_FALSE(err.ok());
  // rfind from position 0 tests for a prefix; the system's reason after it is left open.
  EXPECT_EQ(err.text().rfind("read " + folder + ": ", 0), 0u) << err.text();
  // "EOF" is the answer for an empty file, and a directory must not pass for one.
  EXPECT_NE(err.text(), "EOF");
}

TEST_F(FileWinTest, EmptyFileReadsAsEof) {
  const std::string path = at("empty.xml");
  test::writeFile(path, "");
  File file;
  ASSERT_TRUE(File::openForReading(path, &file).ok());
  // Old content shows that readAll clears the string even when it ends in an error.
  std::string bytes = "stale";
  EXPECT_EQ(file.readAll(&bytes).text(), "EOF");
  EXPECT_EQ(bytes, "");
}

TEST_F(FileWinTest, UnicodeNamesAreTheSystemsWideNames) {
  const std::string name = "\xE9\xA5\xB2\xE6\x96\x99 \xC3\x96lfeld.xml";  // 饲料 Ölfeld.xml
  File file;
  ASSERT_TRUE(File::openForWriting(at(name), &file).ok());
  ASSERT_TRUE(file.write("\xE6\xB3\x8C").ok());
  file.close();
  // The same name spelled as UTF-16 units, independent of toUtf16, so a wrong conversion cannot
  // match itself.
  std::wstring wide = toUtf16(dir_.path()) + L"\u9972\u6599 \u00D6lfeld.xml";
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(File::openForReading(at(name), &file).ok());
  std::string bytes;
  ASSERT_TRUE(file.readAll(&bytes).ok());
  EXPECT_EQ(bytes, "\xE6\xB3\x8C");
}

TEST(SystemTextTest, MessagesLoseTheirLineEnd) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED}) {
    std::string message = systemMessage(code);
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_NE(message.back(), '\n') << code;
    EXPECT_NE(message.back(), '\r') << code;
    EXPECT_NE(message.back(), ' ') << code;
  }
  // A code without a system message falls back to its decimal value: 0x2FFFFFFF is 805306367.
  EXPECT_EQ(systemMessage(0x2FFFFFFF), "winapi error #805306367");
}

TEST(SystemTextTest, Utf8AndUtf16RoundTrip) {
  // Covers UTF-8 sequences of one to four bytes; the last character, U+1F404, becomes a surrogate
  // pair in UTF-16.
  const std::string text = "D:\\\xE7\x89\xA7\xE5\x9C\xBA\\\xC3\xA9t\xC3\xA9 \xF0\x9F\x90\x84";
  std::wstring wide = toUtf16(text);
  EXPECT_EQ(wide, L"D:\\\u7267\u573A\\\u00E9t\u00E9 \U0001F404");
  EXPECT_EQ(toUtf8(wide), text);
  EXPECT_EQ(toUtf16(""), L"");
  EXPECT_EQ(toUtf8(L""), "");
  // The byte 0xFF never occurs in UTF-8 and turns into one U+FFFD. The literal is split because
  // "\xFFb" would be read as a single hex escape.
  EXPECT_EQ(toUtf16("a\xFF"
                    "b"),
            L"a\uFFFDb");
}

}  // namespace
}  // namespace feedbridge::platform
