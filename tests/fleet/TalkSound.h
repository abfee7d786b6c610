// SPDX-License-Identifier: MIT
#pragma once
// What the talk tests send and how they judge what a camera stored: tones, a WAV writer, a
// judge's resampling and the likeness of two sounds.
#include <cstdint>
#include <string>
#include <vector>

namespace sonvelle::test {

// A few tones one after the other, so that a shifted or cut copy does not pass for the sound.
std::vector<int16_t> ToneSamples(int rate, double seconds);

// Every factor-th sample after a low-pass below the new Nyquist rate: what a camera at a lower
// rate should have received, as a judge independent of the encoder's own resampler.
std::vector<int16_t> Decimated(const std::vector<int16_t>& samples, int factor);

// Writes a 16-bit mono PCM WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate);

// The best normalised correlation of stored against sent (both at one rate), over shifts of
// up to maxLag samples either way, on the part they share.
double BestCorrelation(const std::vector<int16_t>& sent, const std::vector<int16_t>& stored,
                       int maxLag);

// A credentials file "USER:PASSWORD" of the given mode in folder; its path.
std::string WriteCredentials(const std::string& folder, const std::string& name,
                             const std::string& line, unsigned mode);

}  // namespace sonvelle::test
