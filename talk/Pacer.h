// SPDX-License-Identifier: MIT
#pragma once
// A prepared sound goes out in real time: each packet leaves when the monotonic clock reaches
// the start plus the packet's RTP time. Sleeping to absolute times keeps the error of one
// wake-up from adding to the next.
#include <cstdint>

namespace talk {

// The monotonic clock, in nanoseconds.
int64_t MonotonicNs();
// Sleeps until the monotonic clock reaches this time (at once when it has).
void SleepUntilNs(int64_t monotonicNs);

class Pacer {
 public:
  Pacer(int64_t startNs, int rate) : m_startNs(startNs), m_rate(rate > 0 ? rate : 1) {}
  // When the sound of this RTP time (since the first sample) is due.
  int64_t DueNs(uint64_t rtpTime) const {
    return m_startNs + int64_t(rtpTime / uint64_t(m_rate)) * 1000000000 +
           int64_t(rtpTime % uint64_t(m_rate)) * 1000000000 / m_rate;
  }
  int64_t StartNs() const { return m_startNs; }

 private:
  int64_t m_startNs;
  int m_rate;
};

}  // namespace talk
