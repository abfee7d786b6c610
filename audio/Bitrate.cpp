// SPDX-License-Identifier: MIT
// The bound counts whole frames generously so that the file written never passes the limit;
// the file's real size is checked again after encoding.
#include "audio/Bitrate.h"

namespace audio {

namespace {

constexpr int kBitrates[] = {128, 112, 96, 80, 64, 56, 48, 40, 32};
constexpr int64_t kSamplesPerFrame = 1152;
// Encoder delay and end padding together stay below two frames; one more is the Info frame.
constexpr int64_t kExtraFrames = 3;

int64_t FrameBytesBound(int sampleRate, int kbps) { return 144000LL * kbps / sampleRate + 1; }

}  // namespace

std::span<const int> CandidateBitrates() { return kBitrates; }

int64_t Mp3SizeBound(int64_t frames, int sampleRate, int kbps, int64_t tagBytes) {
  const int64_t mp3Frames = (frames + kSamplesPerFrame - 1) / kSamplesPerFrame + kExtraFrames;
  return tagBytes + mp3Frames * FrameBytesBound(sampleRate, kbps);
}

BitrateChoice ChooseBitrate(int64_t frames, int sampleRate, int64_t sizeLimit, int64_t tagBytes) {
  BitrateChoice choice;
  const int lowest = kBitrates[std::size(kBitrates) - 1];
  const int64_t room = sizeLimit - tagBytes;
  const int64_t mp3Frames = room / FrameBytesBound(sampleRate, lowest) - kExtraFrames;
  choice.longestFrames = mp3Frames > 0 ? mp3Frames * kSamplesPerFrame : 0;
  for (const int kbps : kBitrates) {
    if (Mp3SizeBound(frames, sampleRate, kbps, tagBytes) <= sizeLimit) {
      choice.fits = true;
      choice.kbps = kbps;
      break;
    }
  }
  return choice;
}

}  // namespace audio
