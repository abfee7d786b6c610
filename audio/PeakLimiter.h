// SPDX-License-Identifier: MIT
#pragma once
// A look-ahead peak limiter: the gain is already down when a peak arrives, so nothing is
// clipped, and it comes back up slowly after.
#include <cstdint>
#include <deque>
#include <vector>

namespace audio {

class PeakLimiter {
 public:
  PeakLimiter(int channels, int rate, double ceiling);

  // Appends to out what leaves the limiter: the input delayed by latency() frames.
  void Process(const float* in, int64_t frames, std::vector<float>& out);
  // Lets the last latency() frames out.
  void Flush(std::vector<float>& out);
  int64_t latency() const { return m_lookahead; }
  bool engaged() const { return m_engaged; }

 private:
  void Push(const float* frame, std::vector<float>& out);

  int m_channels;
  int64_t m_lookahead;
  double m_ceiling;
  double m_release;
  double m_envelope = 1.0;
  double m_sum;  // of the last m_lookahead envelope values
  bool m_engaged = false;
  int64_t m_index = 0;
  std::vector<float> m_delay;                        // m_lookahead + 1 frames, a ring
  std::vector<double> m_smoothing;                   // the last m_lookahead envelope values, a ring
  std::deque<std::pair<int64_t, double>> m_minimum;  // (index, wanted gain), increasing gains
};

}  // namespace audio
