// SPDX-License-Identifier: MIT
// Phase 0 of the interpolator is the input itself (every other tap falls on a zero of the
// sinc), so the sample peak is always included.
#include "audio/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/Loudness.h"

namespace audio {

namespace {
constexpr int kTapsPerPhase = 64;
constexpr double kKaiserBeta = 8.0;
constexpr double kNegligible = 1e-7;

// The zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40 && term > 1e-12 * sum; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}
// The highest magnitude one phase reaches over a block. Wider vectors where the processor has
// them; without fused multiply-adds the sums round as in order, so every machine reads alike.
// The clones are picked by a resolver that runs while the library is relocated, before a
// sanitizer's runtime is up, which crashes sanitized builds at start: those take one version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
float PhasePeak(const float* newest, size_t n, const TruePeakMeter::Tap* taps, size_t count,
                float* __restrict sum) {
  std::fill(sum, sum + n, 0.0f);
  for (size_t t = 0; t < count; ++t) {
    const float* __restrict from = newest - taps[t].delay;
    const float k = taps[t].coefficient;
    for (size_t i = 0; i < n; ++i) sum[i] += k * from[i];
  }
  float high = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const float v = std::fabs(sum[i]);
    high = v > high ? v : high;
  }
  return high;
}

}  // namespace

TruePeakMeter::TruePeakMeter(int channels, int rate, int part, int parts)
    : m_channels(channels), m_lines(static_cast<size_t>(std::max(channels, 0))) {
  const int factor = rate < 192000 ? 8 : 4;
  const int taps = factor * kTapsPerPhase + 1;
  m_history = (taps + factor - 1) / factor;
  m_phases.resize(static_cast<size_t>(factor));
  const double half = (taps - 1) / 2.0;
  for (int j = 0; j < taps; ++j) {
    const double m = j - half;
    const double x = m * std::numbers::pi / factor;
    const double sinc = std::fabs(m) > kNegligible ? std::sin(x) / x : 1.0;
    const double r = m / half;
    const double window =
        BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kKaiserBeta);
    const double c = sinc * window;
    if (std::fabs(c) > kNegligible)
      m_phases[static_cast<size_t>(j % factor)].push_back({j / factor, static_cast<float>(c)});
  }
  std::vector<std::vector<Tap>> mine;
  for (int k = part; parts > 0 && k < factor; k += parts)
    mine.push_back(std::move(m_phases[static_cast<size_t>(k)]));
  m_phases = std::move(mine);
  for (auto& line : m_lines) line.assign(static_cast<size_t>(m_history), 0.0f);
}

void TruePeakMeter::Add(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  const size_t n = static_cast<size_t>(frames), h = static_cast<size_t>(m_history);
  m_sum.resize(n);
  float peak = m_peak;
  for (int c = 0; c < m_channels; ++c) {
    std::vector<float>& line = m_lines[static_cast<size_t>(c)];
    line.resize(h + n);
    for (size_t i = 0; i < n; ++i) line[h + i] = interleaved[i * m_channels + c];
    // Output i of a phase stands at the newest input h + i and reaches delay samples back.
    const float* newest = line.data() + h;
    for (const std::vector<Tap>& phase : m_phases)
      peak = std::max(peak, PhasePeak(newest, n, phase.data(), phase.size(), m_sum.data()));
    std::copy(line.end() - static_cast<std::ptrdiff_t>(h), line.end(), line.begin());
    line.resize(h);
  }
  m_peak = peak;
}

double TruePeakMeter::TruePeakDb() const { return GainToDb(m_peak); }

}  // namespace audio
