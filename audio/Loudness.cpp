// SPDX-License-Identifier: MIT
// A mono sound is measured as one channel of weight 1: the camera has a single speaker.
#include "audio/Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace audio {

// Wraps one libebur128 state: the constructor opens it, Add feeds it, the readings query it and
// the destructor frees it. If the state cannot be created, Add does nothing and the readings give
// minus infinity. ShortSoundLufs fills a meter of its own by repeating a short sound, and the last
// two functions convert between decibels and amplitude.
LoudnessMeter::LoudnessMeter(int channels, int rate, bool truePeak) : m_channels(channels) {
  const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
  m_state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), mode);
}

LoudnessMeter::~LoudnessMeter() {
  if (m_state) ebur128_destroy(&m_state);
}

void LoudnessMeter::Add(const float* interleaved, int64_t frames) {
  if (m_state && frames > 0)
    ebur128_add_frames_float(m_state, interleaved, static_cast<size_t>(frames));
}

double LoudnessMeter::IntegratedLufs() const {
  double lufs = -std::numeric_limits<double>::infinity();
  if (!m_state || ebur128_loudness_global(m_state, &lufs) != EBUR128_SUCCESS)
    return -std::numeric_limits<double>::infinity();
  return lufs;
}

double LoudnessMeter::TruePeakDb() const {
  // Stays 0, and so reads as minus infinity, when the meter was built without truePeak and the
  // library refuses the query.
  double highest = 0.0;
  for (int c = 0; m_state && c < m_channels; ++c) {
    double peak = 0.0;
    if (ebur128_true_peak(m_state, static_cast<unsigned>(c), &peak) == EBUR128_SUCCESS)
      highest = std::max(highest, peak);
  }
  return GainToDb(highest);
}

void LoudnessMeter::SetRoles(const std::vector<int>& roles) {
  for (size_t c = 0; m_state && c < roles.size() && c < static_cast<size_t>(m_channels); ++c)
    ebur128_set_channel(m_state, static_cast<unsigned>(c), roles[c]);
}

double ShortSoundLufs(const float* interleaved, int64_t frames, int channels, int rate,
                      const std::vector<int>& roles) {
  // With no frames the loop below would never advance.
  if (frames <= 0) return -std::numeric_limits<double>::infinity();
  LoudnessMeter meter(channels, rate, false);
  meter.SetRoles(roles);
  // The sound is repeated whole until at least two seconds are in: at 48000 Hz, 20000 frames are
  // added five times.
  const int64_t wanted = 2 * static_cast<int64_t>(rate);
  for (int64_t done = 0; done < wanted; done += frames) meter.Add(interleaved, frames);
  return meter.IntegratedLufs();
}

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

double GainToDb(double gain) {
  return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

}  // namespace audio
