// SPDX-License-Identifier: MIT
#pragma once
// Sample-rate conversion through libsoxr, block by block; a pass-through when the rates match.
#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace audio {

class Resampler {
 public:
  Resampler(int channels, int inRate, int outRate);
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  ~Resampler();

  const std::string& error() const { return m_error; }
  // Appends the converted frames to out; in == nullptr flushes the end. False on error.
  bool Process(const float* in, int64_t frames, std::vector<float>& out);

 private:
  soxr* m_soxr = nullptr;
  int m_channels;
  double m_ratio;
  std::string m_error;
};

}  // namespace audio
