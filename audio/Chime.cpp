// SPDX-License-Identifier: MIT
// A few partials with a fast attack and an exponential decay read as a bell, not a beep.
#include "audio/Chime.h"

#include <cmath>
#include <numbers>

namespace audio {

namespace {

struct ChimeNote {
  double hz;
  double start, length;  // seconds
};
constexpr ChimeNote kNotes[] = {{1046.5, 0.0, 0.6}, {784.0, 0.32, 0.9}};
constexpr double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.12}};  // ratio, level
constexpr double kLevel = 0.35, kAttack = 0.004, kDecay = 0.18;

}  // namespace

std::vector<float> MakeChime(int rate) {
  double end = 0.0;
  for (const ChimeNote& n : kNotes) end = std::max(end, n.start + n.length);
  std::vector<float> out(static_cast<size_t>(end * rate), 0.0f);
  for (const ChimeNote& n : kNotes) {
    const size_t from = static_cast<size_t>(n.start * rate);
    const size_t count = static_cast<size_t>(n.length * rate);
    for (size_t i = 0; i < count && from + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double envelope = std::min(1.0, t / kAttack) * std::exp(-t / kDecay);
      double v = 0.0;
      for (const auto& partial : kPartials)
        if (n.hz * partial[0] < rate / 2.0)
          v += partial[1] * std::sin(2.0 * std::numbers::pi * n.hz * partial[0] * t);
      out[from + i] += static_cast<float>(kLevel * envelope * v);
    }
  }
  return out;
}

}  // namespace audio
