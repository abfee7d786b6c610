// SPDX-License-Identifier: MIT
// Arbitrary bytes as standard input to a talk session: the WAV header (or its absence) read,
// then every frame. A refusal always says why; what is taken has a rate and channels it can send.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "talk/StreamPcmSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("stdin", 0);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != ssize_t(size)) std::abort();
  lseek(fd, 0, SEEK_SET);
  talk::StreamPcmSource source(fd);
  if (!source.Open()) {
    if (source.Error().empty()) std::abort();
  } else {
    if (source.Channels() < 1 || source.Channels() > 2 || source.Rate() < 1000) std::abort();
    std::vector<int16_t> frames(512 * 2);
    size_t total = 0;
    for (long got = 1; got > 0;) {
      got = source.Read(frames.data(), 512);
      if (got < 0 || got > 512) std::abort();
      total += size_t(got) * size_t(source.Channels()) * 2;
    }
    if (total > size) std::abort();  // never more sound than bytes
  }
  close(fd);
  return 0;
}
