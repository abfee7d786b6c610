// SPDX-License-Identifier: MIT
#pragma once
// How far to move the gain between two encodings of the same sound.
#include <algorithm>
#include <cmath>

namespace audio {

// The gain for the next encoding: the miss divided by the loudness each decibel bought last
// time, which is below one while the limiter takes peaks off.
class GainSteps {
 public:
  double Next(double gain, double reached, double target) {
    double slope = 1.0;
    if (m_have && std::fabs(gain - m_gain) > 0.05)
      slope = std::clamp((reached - m_reached) / (gain - m_gain), 0.2, 1.5);
    m_have = true;
    m_gain = gain;
    m_reached = reached;
    return gain + (target - reached) / slope;
  }

 private:
  bool m_have = false;
  double m_gain = 0.0, m_reached = 0.0;
};

}  // namespace audio
