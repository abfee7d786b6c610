// SPDX-License-Identifier: MIT
#pragma once
// MPEG-1 Layer III at a constant bitrate through libmp3lame, written to a file descriptor
// after our ID3v2 tag; an Info frame carries the exact length for gapless decoding.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct lame_global_struct;

namespace audio {

class Mp3Encoder {
 public:
  Mp3Encoder() = default;
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;
  ~Mp3Encoder();

  // fd: an empty file open for writing at offset 0.
  bool Open(int fd, int rate, int channels, int kbps, const std::vector<uint8_t>& tag);
  bool Encode(const float* interleaved, int64_t frames);
  bool Finish();  // flushes, then writes the Info frame over its place holder
  const std::string& error() const { return m_error; }
  int64_t written() const { return m_written; }
  int lowpassHz() const;  // the cut-off the encoder chose; valid after Open
  int delay() const;      // samples before the sound; valid after Open
  int padding() const;    // samples after it; valid after Finish
  // Whether an Info frame went over its place holder: none when a frame is too small for it.
  bool infoWritten() const { return m_infoWritten; }
  // Every byte written after the tag goes to listener too (the Info frame's place holder, not
  // what replaces it).
  void SetListener(std::function<void(const uint8_t*, size_t)> listener) {
    m_listener = std::move(listener);
  }

 private:
  bool Write(const uint8_t* bytes, size_t length);

  lame_global_struct* m_lame = nullptr;
  int m_fd = -1;
  int m_channels = 0;
  int64_t m_tagBytes = 0;
  int64_t m_written = 0;
  bool m_infoWritten = false;
  std::vector<uint8_t> m_buffer;
  std::vector<float> m_left, m_right;
  std::string m_error;
  std::function<void(const uint8_t*, size_t)> m_listener;
};

}  // namespace audio
