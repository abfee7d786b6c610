// SPDX-License-Identifier: MIT
#include "platform/body_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform {

namespace {
constexpr size_t kHugePageBytes = 2 * 1024 * 1024;
}

uint8_t* AllocateBodyBlock(size_t bytes) {
  if (bytes < kHugePageBytes) return static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
  void* block = nullptr;
  if (posix_memalign(&block, kHugePageBytes, bytes) != 0) return nullptr;
  // Advice only, and only over whole huge pages, so the tail costs no more than it
  // would have; a system without them simply ignores it.
  madvise(block, bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(block);
}

}  // namespace platform
