// SPDX-License-Identifier: MIT
#pragma once
// Sound for a talk session as 16-bit PCM: a prepared file held in memory, standard input, or
// a microphone. A live source is sent as it arrives; any other is paced by the clock.
#include <cstdint>
#include <string>

namespace talk {

class PcmSource {
 public:
  virtual ~PcmSource() = default;
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  virtual bool Live() const = 0;
  // Up to maxFrames frames (interleaved samples); blocks until some arrive. 0 at the end,
  // -1 on an error (Error says what). A live source returns 0 once Stop has been called.
  virtual long Read(int16_t* frames, long maxFrames) = 0;
  // From any thread: a live source ends its reading.
  virtual void Stop() {}
  virtual std::string Error() const { return {}; }
};

}  // namespace talk
