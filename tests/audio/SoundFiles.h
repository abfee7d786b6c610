// SPDX-License-Identifier: MIT
#pragma once
// Test inputs made with libsndfile itself, and an MP3 checker that does not use the code
// under test: libmpg123 decodes, libebur128 measures.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

enum class Signal { Tone, Noise, Silence, Whisper, Music };

// Writes seconds of the signal at rate/channels in format; returns false if libsndfile cannot
// write that format here.
bool WriteSound(const std::string& path, int format, Signal signal, double seconds, int rate,
                int channels, const char* title = nullptr);

// Writes a FLAC tone with libFLAC's own encoder, which takes sample sizes up to 32 bits where
// libsndfile writes only up to 24; returns false when the encoder refuses.
bool WriteFlacWithLibFlac(const std::string& path, int bitsPerSample, double seconds, int rate,
                          int channels);

struct Mp3Facts {
  bool decoded = false;
  std::string error;
  int rate = 0, channels = 0;
  int64_t frames = 0;
  double lufs = 0.0, truePeakDb = 0.0;
};
Mp3Facts DecodeIndependently(const std::string& path);

std::vector<uint8_t> ReadAll(const std::string& path);

// A private folder removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace audiotest
