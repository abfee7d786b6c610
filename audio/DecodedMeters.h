// SPDX-License-Identifier: MIT
#pragma once
// What a decoded MP3 measures: its length, loudness and true peak, taken beside the decoder
// on threads of their own, the same whether the samples come from a file or from the encoder
// as it writes.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/BlockWorker.h"
#include "audio/Loudness.h"
#include "audio/Mp3Check.h"
#include "audio/TruePeak.h"

namespace audio {

class DecodedMeters {
 public:
  DecodedMeters(int channels, int rate);
  DecodedMeters(const DecodedMeters&) = delete;
  DecodedMeters& operator=(const DecodedMeters&) = delete;

  bool ok() const { return m_loudness.ok(); }
  void Add(const float* interleaved, int64_t frames);
  int64_t frames() const { return m_frames; }
  // Waits for the meters, then fills d's length, loudness and true peak.
  void Finish(DecodedSound& d);

 private:
  int m_channels, m_rate;
  int64_t m_frames = 0;
  int64_t m_shortFrames;
  std::vector<float> m_head;  // what a sound shorter than a gating block is measured from
  LoudnessMeter m_loudness;
  std::vector<std::unique_ptr<TruePeakMeter>> m_peaks;
  // After the meters: they stop before the meters go.
  std::vector<std::unique_ptr<BlockWorker>> m_workers;
};

}  // namespace audio
