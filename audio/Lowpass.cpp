// SPDX-License-Identifier: MIT
// Two biquads with the Butterworth Q values of a fourth-order filter.
#include "audio/Lowpass.h"

#include <cmath>
#include <numbers>

namespace audio {

namespace {
// The constructor works out coefficients for two second-order stages that differ only in Q, and
// Process runs each channel through both, in place. The history in m_state lasts between calls, so
// a stream must be fed in order through one object.
constexpr double kQ[2] = {0.54119610, 1.30656296};
}  // namespace

Lowpass::Lowpass(int channels, int rate, double hz)
    : m_channels(channels), m_state(static_cast<size_t>(std::max(channels, 0))) {
  for (auto& s : m_state) s.fill(0.0);
  // At 48000 Hz a cut-off of 24000 or more leaves m_active false, and Process returns without
  // touching the samples.
  if (hz <= 0 || hz >= rate / 2.0) return;
  m_active = true;
  const double w = 2 * std::numbers::pi * hz / rate;
  for (int k = 0; k < 2; ++k) {
    const double alpha = std::sin(w) / (2 * kQ[k]), c = std::cos(w), a0 = 1 + alpha;
    Biquad& b = m_stages[static_cast<size_t>(k)];
    // The b terms sum to 2(1 - c)/a0, and so does 1 + a1 + a2: a constant signal passes at gain
    // one.
    b.b0 = (1 - c) / 2 / a0;
    b.b1 = (1 - c) / a0;
    b.b2 = b.b0;
    b.a1 = -2 * c / a0;
    b.a2 = (1 - alpha) / a0;
  }
}

void Lowpass::Process(float* interleaved, int64_t frames) {
  if (!m_active) return;
  for (int c = 0; c < m_channels; ++c) {
    std::array<double, 8>& s = m_state[static_cast<size_t>(c)];
    for (int64_t i = 0; i < frames; ++i) {
      double x = interleaved[i * m_channels + c];
      for (int k = 0; k < 2; ++k) {
        const Biquad& b = m_stages[static_cast<size_t>(k)];
        double* z = s.data() + 4 * k;  // x1 x2 y1 y2
        const double y = b.b0 * x + b.b1 * z[0] + b.b2 * z[1] - b.a1 * z[2] - b.a2 * z[3];
        // The older value moves along first; the other order would lose it.
        z[1] = z[0];
        z[0] = x;
        z[3] = z[2];
        z[2] = y;
        x = y;
      }
      interleaved[i * m_channels + c] = static_cast<float>(x);
    }
  }
}

}  // namespace audio
