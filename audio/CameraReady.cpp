// SPDX-License-Identifier: MIT
// Two frame headers in a row, not one: a lone sync pattern in a tag or in noise is common.
#include "audio/CameraReady.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/read_at.h"

namespace audio {

namespace {

// Judges an MP3 file by its start, without decoding sound. CheckCameraReady reads ten bytes, gets
// the tag's length from them, reads a piece from the tag's end and hands both to CheckReadyBytes.
// That checks size, tag and up to two frame headers in turn, and the first failure becomes the
// verdict's reason.
constexpr int kLayer3Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                 112, 128, 160, 192, 224, 256, 320, 0};
// Indexed by the header's two-bit rate field; 0 marks the reserved value, which is refused.
constexpr int kMpeg1Rates[4] = {44100, 48000, 32000, 0};
constexpr size_t kReadAfterTag = 4096;  // two frames of 320 kbit/s at 32 kHz fit

struct FrameHeader {
  bool valid = false;
  int kbps = 0;
  int rate = 0;
  int channels = 0;
  int64_t length = 0;
  std::string what;  // why it is not an MPEG-1 Layer III frame
};

FrameHeader ReadFrameHeader(std::span<const uint8_t> bytes) {
  FrameHeader h;
  if (bytes.size() < 4) {
    h.what = "the file ends before an MPEG frame";
    return h;
  }
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
    h.what = "no MPEG frame where the audio should start";
    return h;
  }
  // The codes do not count up: version 3 means MPEG-1, and layer 1 means Layer III.
  const int version = (bytes[1] >> 3) & 3;
  const int layer = (bytes[1] >> 1) & 3;
  if (version != 3 || layer != 1) {
    h.what = version == 3 ? "MPEG-1 but not Layer III" : "MPEG-2 or 2.5 audio, not MPEG-1";
    return h;
  }
  h.kbps = kLayer3Kbps[bytes[2] >> 4];
  h.rate = kMpeg1Rates[(bytes[2] >> 2) & 3];
  if (h.kbps == 0 || h.rate == 0) {
    h.what = "an MPEG frame header with a free or invalid bitrate or sample rate";
    return h;
  }
  h.channels = (bytes[3] >> 6) == 3 ? 1 : 2;
  // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with the padding bit set.
  h.length = 144000LL * h.kbps / h.rate + ((bytes[2] >> 1) & 1);
  h.valid = true;
  return h;
}

}  // namespace

int64_t Id3TagLength(std::span<const uint8_t> start) {
  if (start.size() < 10 || start[0] != 'I' || start[1] != 'D' || start[2] != '3') return 0;
  if (start[3] == 0xFF || start[4] == 0xFF) return 0;
  int64_t body = 0;
  for (int k = 6; k < 10; ++k) {
    if (start[k] & 0x80) return 0;  // not sync-safe: not a tag
    // Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257, so the tag takes 267 bytes,
    // or 277 with a footer.
    body = (body << 7) | start[k];
  }
  const bool footer = start[3] >= 4 && (start[5] & 0x10);
  return 10 + body + (footer ? 10 : 0);
}

ReadyVerdict CheckReadyBytes(std::span<const uint8_t> start, std::span<const uint8_t> afterTag,
                             int64_t fileSize, int64_t sizeLimit) {
  ReadyVerdict v;
  const int64_t tag = Id3TagLength(start);
  if (fileSize > sizeLimit) {
    v.why = "larger than " + std::to_string(sizeLimit) + " bytes";
    return v;
  }
  if (tag == 0) {
    v.why = "no ID3v2 tag at the start";
    return v;
  }
  if (tag >= fileSize) {
    v.why = "an ID3v2 tag that runs past the end of the file";
    return v;
  }
  const FrameHeader first = ReadFrameHeader(afterTag);
  if (!first.valid) {
    v.why = first.what;
    return v;
  }
  // If the first frame reaches the end of the file, there is no second one to ask for.
  if (tag + first.length < fileSize) {
    // Has to come before subspan, whose offset must not exceed the span's size.
    if (afterTag.size() < static_cast<size_t>(first.length)) {
      v.why = "the file ends before its second MPEG frame";
      return v;
    }
    const FrameHeader second = ReadFrameHeader(afterTag.subspan(first.length));
    // The sample rate must match, but the bitrate may differ between the two frames.
    if (!second.valid || second.rate != first.rate) {
      v.why = "a first MPEG frame not followed by a second one";
      return v;
    }
  }
  v.ready = true;
  v.sampleRate = first.rate;
  v.kbps = first.kbps;
  v.channels = first.channels;
  return v;
}

ReadyVerdict CheckCameraReady(const std::string& path, int64_t sizeLimit) {
  ReadyVerdict v;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    v.why = fd < 0 ? "cannot be opened" : "not a regular file";
    if (fd >= 0) ::close(fd);
    return v;
  }
  const auto readAt = [&](int64_t at, size_t length) {
    std::vector<uint8_t> bytes(length);
    // Cut to the count read, so a short file gives a short span and the length checks notice it.
    bytes.resize(platform::ReadAt(fd, bytes.data(), length, static_cast<uint64_t>(at)));
    return bytes;
  };
  const std::vector<uint8_t> start = readAt(0, 10);
  const int64_t tag = Id3TagLength(start);
  // Without a tag inside the file nothing more is read; CheckReadyBytes refuses such a file before
  // it looks at these bytes.
  const std::vector<uint8_t> after =
      tag > 0 && tag < info.st_size ? readAt(tag, kReadAfterTag) : std::vector<uint8_t>{};
  ::close(fd);
  return CheckReadyBytes(start, after, info.st_size, sizeLimit);
}

}  // namespace audio
