#ifndef FEEDBRIDGE_EXPORTS_SPOOL_H_
#define FEEDBRIDGE_EXPORTS_SPOOL_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/files.h"

namespace feedbridge::exports {

// Holds the records of an export, already written as document text, until
// their number is known and the head in front of them can be written. Up
// to a few MiB stay in memory, which covers a farm's day without touching
// the disk; beyond that the text goes on to an unnamed temporary file that
// the system removes when it is closed, so that memory stays flat however
// many rows the export reads. Where no temporary file can be made, the text
// stays in memory: slower to no one, only larger. (The Windows C library
// makes its temporary files in the root of the current drive, which a
// farm's user often cannot write; there the text mostly stays in memory.)
class RecordSpool {
 public:
  RecordSpool() = default;
  ~RecordSpool();
  RecordSpool(const RecordSpool&) = delete;
  RecordSpool& operator=(const RecordSpool&) = delete;

  // The text not yet moved on: append to it, then call settle().
  std::string* buffer() { return &buffer_; }

  // Moves the buffer on to the temporary file once it has grown past the
  // memory share. A failed write is kept and returned by error(); later
  // text is then dropped.
  void settle() {
    if (buffer_.size() >= kMemoryShare) spill();
  }

  // The first failed write, or ok.
  const Error& error() const { return error_; }

  // Writes all the text held, in order, to `file`.
  Error copyTo(platform::PendingFile& file);

  static constexpr std::size_t kMemoryShare = std::size_t{4} << 20;

 private:
  void spill();

  std::string buffer_;
  std::FILE* spill_ = nullptr;
  bool noSpill_ = false;  // no temporary file could be made
  Error error_;
};

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_SPOOL_H_
