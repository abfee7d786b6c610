// SPDX-License-Identifier: MIT
#pragma once
// Sound from a stream such as standard input: a WAV file (known by its RIFF header), or raw
// 16-bit little-endian PCM, mono at 16 kHz unless told otherwise. Anything else is refused
// with what it looks like.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "talk/PcmSource.h"

namespace talk {

struct StreamPcmOptions {
  int rate = 16000;  // raw PCM only: a WAV header says its own
  int channels = 1;
  // A stream that arrives in real time (a recorder's pipe) is sent as it comes; a file is
  // paced by the clock.
  bool live = false;
};

class StreamPcmSource : public PcmSource {
 public:
  // Reads from fd (left open); "standard input" is how errors name it.
  explicit StreamPcmSource(int fd, StreamPcmOptions options = {},
                           std::string what = "standard input");
  // Reads the start of the stream; false with Error() for a stream it cannot take.
  bool Open();
  int Rate() const override { return m_rate; }
  int Channels() const override { return m_channels; }
  bool Live() const override { return m_options.live; }
  long Read(int16_t* frames, long maxFrames) override;
  void Stop() override { m_stop = true; }
  std::string Error() const override { return m_error; }

 private:
  // Fills m_pending to at least `bytes` (less at the end); false on an error or a stop.
  bool Fill(size_t bytes);
  bool OpenWav();
  bool Fail(const std::string& error);

  int m_fd;
  StreamPcmOptions m_options;
  std::string m_what;
  int m_rate = 0;
  int m_channels = 0;
  std::vector<uint8_t> m_pending;
  bool m_atEnd = false;
  uint64_t m_dataLeft = UINT64_MAX;  // bytes of the WAV data chunk still to come
  std::atomic<bool> m_stop{false};
  std::string m_error;
};

}  // namespace talk
