// SPDX-License-Identifier: MIT
#pragma once
// Integrated loudness (LUFS) and true peak (dBTP) through libebur128.
#include <ebur128.h>

#include <cstdint>

namespace audio {

// Below this the sound counts as silence and is not amplified.
constexpr double kSilenceLufs = -70.0;

class LoudnessMeter {
 public:
  LoudnessMeter(int channels, int rate, bool truePeak);
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;
  ~LoudnessMeter();

  bool ok() const { return m_state != nullptr; }
  void Add(const float* interleaved, int64_t frames);
  // -inf when the gated measurement is empty (silence or too short).
  double IntegratedLufs() const;
  // The highest true peak of all channels, in dBTP; -inf for digital silence.
  double TruePeakDb() const;

 private:
  ebur128_state* m_state = nullptr;
  int m_channels = 0;
};

double DbToGain(double db);
double GainToDb(double gain);

}  // namespace audio
