// SPDX-License-Identifier: MIT
#pragma once
// Whether an MP3 file can go to a camera as it is: an ID3v2 tag at the very start, MPEG-1
// Layer III frames right after it at 32, 44.1 or 48 kHz, and within the size limit.
#include <cstdint>
#include <span>
#include <string>

#include "res/Limits.h"

namespace audio {

struct ReadyVerdict {
  bool ready = false;
  std::string why;  // what was found instead; empty when ready
  int sampleRate = 0;
  int kbps = 0;  // of the first frame
  int channels = 0;
};

// The length of the ID3v2 tag that starts these bytes (header, body and footer); 0 if none.
int64_t Id3TagLength(std::span<const uint8_t> start);

// start: the file's first bytes; afterTag: its bytes from Id3TagLength(start) on, enough for
// two frame headers where the file has them; fileSize: the whole file's length.
ReadyVerdict CheckReadyBytes(std::span<const uint8_t> start, std::span<const uint8_t> afterTag,
                             int64_t fileSize, int64_t sizeLimit = kMusicSizeLimit);

// Reads what it needs of the file; never blocks on a FIFO (anything but a regular file is
// not ready).
ReadyVerdict CheckCameraReady(const std::string& path, int64_t sizeLimit = kMusicSizeLimit);

}  // namespace audio
