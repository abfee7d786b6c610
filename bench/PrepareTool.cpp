// SPDX-License-Identifier: MIT
// The bench's driver: prepares IN into OUT with the default options and no cache, and prints
// the result's figures on one line.
#include <cstdio>

#include "audio/SoundPrepare.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prepare-tool IN OUT\n");
    return 2;
  }
  audio::PrepareOptions options;
  options.useCache = false;
  const audio::PrepareResult r = audio::PrepareSound(argv[1], argv[2], options);
  if (!r.ok) {
    std::fprintf(stderr, "prepare-tool: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("kbps=%d lufs=%.2f tp=%.2f seconds=%.2f bytes=%lld encodings=%d\n", r.kbps,
              r.loudnessAfter, r.truePeakAfter, r.outputSeconds,
              static_cast<long long>(r.outputBytes), r.encodings);
  return 0;
}
