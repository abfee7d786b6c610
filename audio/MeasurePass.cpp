// SPDX-License-Identifier: MIT
// A sound shorter than a gating block is kept whole (it is under half a second) so the
// fallback can measure it once its length is known.
#include "audio/MeasurePass.h"

#include <algorithm>
#include <cmath>

#include "audio/Loudness.h"
#include "audio/SoundReader.h"

namespace audio {

namespace {
// Reads the sound once, block by block, and gathers all that is needed before encoding. Each block
// is checked for finite samples and mixed, then handed to the meters' workers, while the energies,
// the head of the sound and the excerpts are collected in the loop itself. The readings are taken
// after the last block, and a short sound has them replaced from the stored head. A cancel, a read
// error or a bad sample returns early with ok still false.
constexpr int kBlockFrames = 8192;
}  // namespace

Measured MeasurePass(SoundReader& reader, const MeasureParams& p, const std::atomic<bool>* cancel,
                     const std::function<void(double)>& progress) {
  Measured m;
  const int in = p.mix.in, out = p.mix.out, rate = reader.rate();
  FileLoudness file(in, rate, p.inputRoles);
  LoudnessMeter all(out, rate, false), kept(out, rate, false);
  if (!file.ok() || !all.ok() || !kept.ok()) {
    m.error = "the loudness meter could not start";
    return m;
  }
  // The mix's meters cost more than reading and mixing: they run beside them too.
  int64_t metered = 0;
  // Declared after the meters and the counter it captures, so it is destroyed before them. With
  // keptFrames at 10000 and 8192 frames handed over at a time, kept takes 8192, then 1808, then
  // nothing.
  BlockWorker mixMeters(out, [&](const float* s, int64_t n) {
    all.Add(s, n);
    if (metered < p.keptFrames) kept.Add(s, std::min(n, p.keptFrames - metered));
    metered += n;
    return true;
  });
  const int64_t header = reader.headerFrames();
  // The extra frame makes the tests below include the exact block length: at 48000 Hz this is
  // 19201, so a sound of 19200 frames still counts as short.
  const int64_t shortFrames = static_cast<int64_t>(kGateBlockSeconds * rate) + 1;
  if (p.excerpts > 0) m.excerpts.reserve(static_cast<size_t>(p.excerpts * p.excerptFrames * out));
  std::vector<double> inEnergy(static_cast<size_t>(in)), outEnergy(static_cast<size_t>(out));
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * in), mixed, headIn, headMix;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      m.cancelled = true;
      return m;
    }
    const int64_t got = reader.Read(block.data(), kBlockFrames);
    if (got < 0) {
      m.error = reader.error();
      return m;
    }
    if (got == 0) break;
    for (int64_t i = 0; i < got * in; ++i) {
      const float v = block[static_cast<size_t>(i)];
      if (!std::isfinite(v)) {
        // Interleaved index to frame and channel: with two channels, i = 7 is frame 3 of this
        // block, channel 1. error stays empty on this return; badFrame tells the caller.
        m.badFrame = m.frames + i / in;
        m.badChannel = static_cast<int>(i % in);
        m.badIsNan = std::isnan(v);
        return m;
      }
      inEnergy[static_cast<size_t>(i % in)] += double{v} * v;
    }
    ApplyMix(p.mix, block.data(), got, 1.0, mixed);
    for (int64_t i = 0; i < got * out; ++i)
      outEnergy[static_cast<size_t>(i % out)] += double{mixed[i]} * mixed[i];
    if (p.fileLoudness) file.Add(block.data(), got);
    mixMeters.Add(mixed.data(), got);
    if (m.frames < shortFrames) {
      const int64_t n = std::min(got, shortFrames - m.frames);
      headIn.insert(headIn.end(), block.begin(), block.begin() + n * in);
      headMix.insert(headMix.end(), mixed.begin(), mixed.begin() + n * out);
    }
    for (int k = 0; k < p.excerpts; ++k) {
      // Windows are centred in equal slices of the header's length: three excerpts of 60000 frames
      // from 600000 have centres at 100000, 300000 and 500000, so the first spans 70000 to 130000.
      // A window may straddle blocks, and each block adds its overlap.
      const int64_t from = header * (2 * k + 1) / (2 * p.excerpts) - p.excerptFrames / 2;
      const int64_t first = std::max(from, m.frames),
                    last = std::min(from + p.excerptFrames, m.frames + got);
      if (first < last)
        m.excerpts.insert(m.excerpts.end(), mixed.begin() + (first - m.frames) * out,
                          mixed.begin() + (last - m.frames) * out);
    }
    m.frames += got;
    // Once more frames arrive than the header gave, the divisor follows them and the fraction
    // stays at 1.
    if (progress && header > 0)
      progress(static_cast<double>(m.frames) / std::max(header, m.frames));
  }
  m.inputMeasured = p.fileLoudness;
  if (p.fileLoudness) m.inputLufs = file.Lufs();
  // Must come before the readings: the worker may still hold blocks for these two meters.
  mixMeters.Finish();
  m.mixLufs = all.IntegratedLufs();
  m.keptLufs = kept.IntegratedLufs();
  // The head holds the entire sound here, so the input's loudness is known even when fileLoudness
  // is false.
  if (m.frames < shortFrames) {
    m.inputLufs = ShortSoundLufs(headIn.data(), m.frames, in, rate, p.inputRoles);
    m.inputMeasured = true;
    m.mixLufs = m.keptLufs = ShortSoundLufs(headMix.data(), m.frames, out, rate);
    m.shortSound = m.mixLufs >= kSilenceLufs;
  }
  m.cancels = MixCancels(p.mix, inEnergy, outEnergy);
  // Starts below zero so that a silent channel, with energy 0, can still be chosen; on a tie the
  // lower index stays.
  double loudest = -1.0;
  for (int c = 0; c < in; ++c) {
    bool used = false;
    for (int o = 0; o < out; ++o) used = used || p.mix.At(o, c) != 0.0f;
    if (used && inEnergy[static_cast<size_t>(c)] > loudest) {
      loudest = inEnergy[static_cast<size_t>(c)];
      m.loudestChannel = c;
    }
  }
  m.ok = true;
  return m;
}

}  // namespace audio
