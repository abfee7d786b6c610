// SPDX-License-Identifier: MIT
#include "tests/fleet/TalkSound.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace sonvelle::test {

// Makes a repeatable test sound and scores how well a stored copy matches it. The score compares
// samples index by index, so sound sent at a higher rate has to pass through Decimated first. The
// functions share no state and hand plain sample vectors to one another; the WAV and credentials
// writers put their input on disk for a program under test.
std::vector<int16_t> ToneSamples(int rate, double seconds) {
  const double tones[] = {440.0, 660.0, 330.0, 550.0};
  const size_t count = size_t(seconds * rate);
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    // The tone changes every quarter second and the four repeat each second: at t = 0.6,
    // size_t(2.4) % 4 is 2, which picks 330 Hz.
    const double hz = tones[size_t(t * 4) % 4];
    samples[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * t)));
  }
  return samples;
}

std::vector<int16_t> Decimated(const std::vector<int16_t>& samples, int factor) {
  if (factor <= 1) return samples;
  // A Hann-windowed sinc with its cut-off at 0.45 of the new rate.
  const int half = 16 * factor;
  std::vector<double> taps(size_t(2 * half + 1));
  const double cutoff = 0.45 / factor;
  double sum = 0;
  for (int k = -half; k <= half; ++k) {
    // At k = 0 the quotient would be 0/0, so its limit, 2 * cutoff, stands in.
    const double sinc = k == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * k) / (M_PI * k);
    const double window = 0.5 + 0.5 * std::cos(M_PI * k / (half + 1));
    taps[size_t(k + half)] = sinc * window;
    sum += sinc * window;
  }
  std::vector<int16_t> out;
  for (size_t i = 0; i < samples.size(); i += size_t(factor)) {
    double acc = 0;
    for (int k = -half; k <= half; ++k) {
      const long j = long(i) + k;
      if (j >= 0 && size_t(j) < samples.size()) acc += taps[size_t(k + half)] * samples[size_t(j)];
    }
    // Dividing by the sum of the taps keeps a steady level unchanged. The clamp comes before the
    // narrowing because the filter can overshoot the 16-bit range at sharp edges.
    out.push_back(int16_t(std::clamp(std::lround(acc / sum), -32768L, 32767L)));
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return bool(out);
}

double BestCorrelation(const std::vector<int16_t>& sent, const std::vector<int16_t>& stored,
                       int maxLag) {
  // Also the result when no shift gives an overlap with sound on both sides.
  double best = -1.0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      // A positive lag means the stored copy is late: lag 3 pairs sent[0] with stored[3].
      const long j = long(i) + lag;
      if (j < 0 || size_t(j) >= stored.size()) continue;
      const double x = sent[i];
      const double y = stored[size_t(j)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
  }
  return best;
}

std::string WriteCredentials(const std::string& folder, const std::string& name,
                             const std::string& line, unsigned mode) {
  const std::string path = folder + "/" + name;
  // The temporary stream closes at the end of this statement, so the line is written before the
  // mode changes, even to one without write permission.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << line << "\n";
  ::chmod(path.c_str(), mode);
  return path;
}

}  // namespace sonvelle::test
