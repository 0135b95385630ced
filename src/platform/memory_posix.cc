#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace feedbridge::platform {

void preferLargePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Transparent huge pages of 2 MiB (x86-64, and arm64 with 4 KiB pages).
  // Where they are switched off, or sized otherwise, the advice is ignored
  // or helps less; nothing else changes.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace feedbridge::platform
