// SPDX-License-Identifier: MIT
#pragma once
// A fourth-order Butterworth low-pass, in place, per channel. Run at the encoder's own cut-off
// before the limiter, it lets the limiter see the sound as the encoder will keep it: the
// encoder's low-pass would otherwise raise the peaks the limiter had just held.
#include <array>
#include <cstdint>
#include <vector>

namespace audio {

class Lowpass {
 public:
  // hz <= 0 or at or above half the rate: a pass-through.
  Lowpass(int channels, int rate, double hz);
  void Process(float* interleaved, int64_t frames);

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  int m_channels;
  bool m_active = false;
  std::array<Biquad, 2> m_stages{};
  std::vector<std::array<double, 8>> m_state;  // per channel: two stages' x1 x2 y1 y2
};

}  // namespace audio
