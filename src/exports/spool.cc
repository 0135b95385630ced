/*
 * Moves record text from the memory buffer to a temporary file and later replays it in the order
 * it was appended. Once a write has failed, later spills only discard text, and copyTo() returns
 * that error before writing anything.
 */
#include "exports/spool.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace feedbridge::exports {

namespace {

Error spoolError(const char* what, int err) {
  return Error(std::string("write temporary records: ") + what + ": " + std::strerror(err));
}

}  // namespace

RecordSpool::~RecordSpool() {
  if (spill_ != nullptr) std::fclose(spill_);
}

void RecordSpool::spill() {
  if (!error_.ok()) {
    buffer_.clear();
    return;
  }
  if (noSpill_) return;
  if (spill_ == nullptr) {
    spill_ = std::tmpfile();
    if (spill_ == nullptr) {
      noSpill_ = true;  // keep the text in memory
      return;
    }
  }
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), spill_) != buffer_.size()) {
    error_ = spoolError("fwrite", errno);
  }
  buffer_.clear();
}

Error RecordSpool::copyTo(platform::PendingFile& file) {
  if (!error_.ok()) return error_;
  if (spill_ != nullptr) {
    // Flushed separately because rewind() reports no failure and clears the stream's error flag.
    if (std::fflush(spill_) != 0) return spoolError("fflush", errno);
    std::rewind(spill_);
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), spill_);
      if (n > 0) {
        Error e = file.write(std::string_view(block.data(), n));
        if (!e.ok()) return e;
      }
      // A short read means either the end or an error; only ferror() tells them apart.
      if (n < block.size()) {
        if (std::ferror(spill_)) return spoolError("fread", errno);
        break;
      }
    }
  }
  // The buffer holds the newest text, so it goes last.
  return file.write(buffer_);
}

}  // namespace feedbridge::exports
