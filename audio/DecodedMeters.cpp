// SPDX-License-Identifier: MIT
// The 8x true-peak meter costs more than decoding and the loudness meter together: its phases
// are shared by threads of their own, the loudness meter has another.
#include "audio/DecodedMeters.h"

#include <algorithm>
#include <limits>

namespace audio {

namespace {
// Hands each decoded block to four workers, one for loudness and three that split the true-peak
// phases, while the calling thread counts frames and keeps the opening samples. Add may be called
// repeatedly; Finish then waits for the workers before it reads a meter. A sound too short to fill
// a gating block is measured again from the kept samples.
constexpr int kPeakThreads = 3;
}  // namespace

DecodedMeters::DecodedMeters(int channels, int rate)
    : m_channels(channels),
      m_rate(rate),
      m_shortFrames(static_cast<int64_t>(kGateBlockSeconds * rate) + 1),
      m_loudness(channels, rate, false) {
  m_workers.push_back(std::make_unique<BlockWorker>(channels, [this](const float* s, int64_t n) {
    m_loudness.Add(s, n);
    return true;
  }));
  for (int part = 0; part < kPeakThreads; ++part) {
    // The raw pointer stays valid while m_peaks grows, since the meter itself lives on the heap.
    TruePeakMeter* meter =
        m_peaks.emplace_back(std::make_unique<TruePeakMeter>(channels, rate, part, kPeakThreads))
            .get();
    m_workers.push_back(std::make_unique<BlockWorker>(channels, [meter](const float* s, int64_t n) {
      meter->Add(s, n);
      return true;
    }));
  }
}

void DecodedMeters::Add(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  for (const auto& worker : m_workers) worker->Add(interleaved, frames);
  if (m_frames < m_shortFrames)
    m_head.insert(m_head.end(), interleaved,
                  interleaved + std::min(frames, m_shortFrames - m_frames) * m_channels);
  m_frames += frames;
}

void DecodedMeters::Finish(DecodedSound& d) {
  for (const auto& worker : m_workers) worker->Finish();
  d.frames = m_frames;
  d.integratedLufs = m_loudness.IntegratedLufs();
  // The negated comparison also catches NaN. The 1 added in the constructor makes a sound of
  // exactly the truncated block length count as short.
  if (m_frames < m_shortFrames && !(d.integratedLufs >= kSilenceLufs)) {
    d.integratedLufs = ShortSoundLufs(m_head.data(), m_frames, m_channels, m_rate);
    d.shortMeasure = true;
  }
  d.truePeakDb = -std::numeric_limits<double>::infinity();
  for (const auto& meter : m_peaks) d.truePeakDb = std::max(d.truePeakDb, meter->TruePeakDb());
}

}  // namespace audio
