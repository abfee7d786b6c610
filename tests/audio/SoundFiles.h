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

// Writes interleaved float samples as they are (no clamping: NaN, Inf and overs stay).
bool WriteSamples(const std::string& path, int format, int rate, int channels,
                  const std::vector<float>& interleaved);

struct Mp3Facts {
  bool decoded = false;
  std::string error;
  int rate = 0, channels = 0;
  int64_t frames = 0;
  double lufs = 0.0;
  double truePeakDb = 0.0;     // by ReferenceTruePeakDb, 8x
  double truePeak4xDb = 0.0;   // by libebur128's 4x meter
  std::vector<float> samples;  // interleaved, as decoded
};
Mp3Facts DecodeIndependently(const std::string& path);

// The true peak by 8x oversampling with a 128-tap Blackman-windowed sinc a phase, written
// plainly and apart from the product's meter, for the tests to judge it by.
double ReferenceTruePeakDb(const std::vector<float>& interleaved, int channels);

// What ffmpeg's EBU R128 meter (ebur128=peak=true) reads of a file, to its tenth of a unit;
// available is false where ffmpeg is not installed. A judge for the tests only.
struct JudgeFacts {
  bool available = false;
  bool ok = false;
  std::string output;
  double lufs = 0.0, truePeakDb = 0.0;
};
JudgeFacts JudgeWithFfmpeg(const std::string& path);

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
