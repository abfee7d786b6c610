// SPDX-License-Identifier: MIT
#pragma once
// A prepared sound held in memory (loudness and peak already seen to): paced by the clock.
#include <cstdint>
#include <vector>

#include "talk/PcmSource.h"

namespace talk {

class MemoryPcmSource : public PcmSource {
 public:
  // Interleaved samples; a trailing part of a frame is ignored.
  MemoryPcmSource(std::vector<int16_t> samples, int rate, int channels)
      : m_samples(std::move(samples)), m_rate(rate), m_channels(channels > 0 ? channels : 1) {}
  int Rate() const override { return m_rate; }
  int Channels() const override { return m_channels; }
  bool Live() const override { return false; }
  long Read(int16_t* frames, long maxFrames) override;

 private:
  std::vector<int16_t> m_samples;
  int m_rate;
  int m_channels;
  size_t m_position = 0;  // in samples
};

}  // namespace talk
