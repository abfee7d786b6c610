// SPDX-License-Identifier: MIT
#include "talk/LevelMeter.h"

#include <cmath>
#include <limits>

namespace talk {

// Takes the root of the mean square, scales it by 32768 and converts it to decibels, so a block of
// samples at 16384 gives about -6.02.
double BlockDbfs(const int16_t* samples, long count) {
  double sum = 0;
  for (long i = 0; i < count; ++i) sum += double(samples[i]) * double(samples[i]);
  if (count <= 0 || sum == 0) return -std::numeric_limits<double>::infinity();
  const double rms = std::sqrt(sum / double(count)) / 32768.0;
  return 20.0 * std::log10(rms);
}

}  // namespace talk
