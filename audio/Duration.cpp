// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundPrepare.h"

namespace audio {

// Formats seconds as m:ss, or h:mm:ss from an hour up; FormatDuration rounds down and counts a
// negative value as zero. FormatTimestamp passes it the whole seconds and appends the
// milliseconds.
std::string FormatDuration(double seconds) {
  const long long whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string FormatTimestamp(double seconds) {
  const double whole = std::floor(std::max(0.0, seconds));
  char ms[16];
  // Truncated, and capped at 999 to stay within three digits: 3725.5 gives 1:02:05.500.
  std::snprintf(ms, sizeof ms, ".%03d", std::min(999, static_cast<int>((seconds - whole) * 1000)));
  return FormatDuration(whole) + ms;
}

}  // namespace audio
