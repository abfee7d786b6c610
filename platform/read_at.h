// SPDX-License-Identifier: MIT
#pragma once
// A positioned read that goes on after signals and short reads, for readers that must know
// whether a file still holds the bytes its length promised.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads up to n bytes at offset into `into`; returns how many arrived, fewer only at the end of
// the file or on an error.
inline size_t ReadAt(int fd, void* into, size_t n, uint64_t offset) {
  auto* out = static_cast<unsigned char*>(into);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

}  // namespace platform
