// SPDX-License-Identifier: MIT
#pragma once
// Integrated loudness (LUFS) and true peak (dBTP) through libebur128.
#include <ebur128.h>

#include <cstdint>
#include <vector>

namespace audio {

// Below this the sound counts as silence and is not amplified.
constexpr double kSilenceLufs = -70.0;
// The gated measure's block: a sound shorter than this has no block to measure.
constexpr double kGateBlockSeconds = 0.4;

class LoudnessMeter {
 public:
  LoudnessMeter(int channels, int rate, bool truePeak);
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;
  ~LoudnessMeter();

  bool ok() const { return m_state != nullptr; }
  // roles: one libebur128 channel role a channel (EBUR128_UNUSED for an LFE); none: its default.
  void SetRoles(const std::vector<int>& roles);
  void Add(const float* interleaved, int64_t frames);
  // -inf when the gated measurement is empty (silence or too short).
  double IntegratedLufs() const;
  // The highest true peak of all channels, in dBTP; -inf for digital silence.
  double TruePeakDb() const;

 private:
  ebur128_state* m_state = nullptr;
  int m_channels = 0;
};

// The loudness of a sound too short for one gating block (under kGateBlockSeconds): measured
// as if it repeated for two seconds, which is its own mean K-weighted power over its length,
// so a beep of 0.39 s reads as the same beep of 0.45 s does. -inf for digital silence.
double ShortSoundLufs(const float* interleaved, int64_t frames, int channels, int rate,
                      const std::vector<int>& roles = {});

double DbToGain(double db);
double GainToDb(double gain);

}  // namespace audio
