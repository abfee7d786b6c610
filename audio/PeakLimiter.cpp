// SPDX-License-Identifier: MIT
// The wanted gain's minimum over the look-ahead window, smoothed by a moving average of the
// same length, never exceeds what the peak at the window's start needs: every value averaged
// saw that peak.
#include "audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
constexpr double kLookaheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.02;
}  // namespace

PeakLimiter::PeakLimiter(int channels, int rate, double ceiling)
    : m_channels(channels),
      m_lookahead(std::max<int64_t>(1, std::llround(rate * kLookaheadSeconds))),
      m_ceiling(ceiling),
      m_release(1.0 - std::exp(-1.0 / (rate * kReleaseSeconds))),
      m_sum(static_cast<double>(m_lookahead)),
      m_delay((m_lookahead + 1) * channels, 0.0f),
      m_smoothing(m_lookahead, 1.0) {}

void PeakLimiter::Push(const float* frame, std::vector<float>& out) {
  double peak = 0.0;
  for (int c = 0; c < m_channels; ++c)
    peak = std::max(peak, std::fabs(static_cast<double>(frame[c])));
  const double wanted = peak > m_ceiling ? m_ceiling / peak : 1.0;

  while (!m_minimum.empty() && m_minimum.back().second >= wanted) m_minimum.pop_back();
  m_minimum.emplace_back(m_index, wanted);
  while (m_minimum.front().first < m_index - m_lookahead) m_minimum.pop_front();
  const double windowMin = m_minimum.front().second;

  m_envelope = std::min(windowMin, m_envelope + (1.0 - m_envelope) * m_release);
  const size_t slot = static_cast<size_t>(m_index % m_lookahead);
  m_sum += m_envelope - m_smoothing[slot];
  m_smoothing[slot] = m_envelope;
  // The running sum drifts by rounding; never above the newest minimum's promise.
  const double gain = std::min(1.0, m_sum / static_cast<double>(m_lookahead));

  const size_t ring = static_cast<size_t>(m_lookahead + 1);
  float* slotFrame = &m_delay[(m_index % ring) * m_channels];
  std::copy(frame, frame + m_channels, slotFrame);
  const float* leaving = &m_delay[((m_index + 1) % ring) * m_channels];
  if (m_index >= m_lookahead) {
    if (gain < 1.0) m_engaged = true;
    for (int c = 0; c < m_channels; ++c) out.push_back(static_cast<float>(leaving[c] * gain));
  }
  ++m_index;
}

void PeakLimiter::Process(const float* in, int64_t frames, std::vector<float>& out) {
  for (int64_t i = 0; i < frames; ++i) Push(in + i * m_channels, out);
}

void PeakLimiter::Flush(std::vector<float>& out) {
  const std::vector<float> zero(m_channels, 0.0f);
  const int64_t pending = std::min(m_index, m_lookahead);
  for (int64_t i = 0; i < pending; ++i) Push(zero.data(), out);
}

}  // namespace audio
