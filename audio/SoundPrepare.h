// SPDX-License-Identifier: MIT
#pragma once
// Any sound file in, a camera-ready MP3 out: MPEG-1 Layer III at a constant bitrate, mono by
// default, an ID3v2 tag first, loudness set to a target with the true peak held under -1 dBTP
// on the encoded file, and small enough for the camera. The target is met, or the result says
// by how much it was missed. Errors are values.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "res/Limits.h"

namespace audio {

constexpr double kDefaultLoudnessLufs = -16.0;
constexpr double kMinLoudnessLufs = -30.0;
constexpr double kMaxLoudnessLufs = -10.0;
constexpr double kTruePeakCeilingDb = -1.0;
// A camera-ready MP3 this near the target (and under the ceiling) is used as it is.
constexpr double kReadyToleranceLu = 1.0;
// The loudness every levelled output is within of the target, as any meter reads it.
constexpr double kTargetToleranceLu = 0.5;
constexpr int kDefaultSampleRate = 44100;
// The sample rates a camera plays, the default first.
constexpr int kOutputRates[] = {44100, 48000, 32000};

struct PrepareOptions {
  double loudnessLufs = kDefaultLoudnessLufs;  // kMinLoudnessLufs..kMaxLoudnessLufs
  bool stereo = false;                         // keep two channels (a mono input stays mono)
  int sampleRate = kDefaultSampleRate;         // 44100, 48000 or 32000
  bool trim = false;        // cut a sound too long for the limit, with a short fade-out
  bool useCache = true;     // look up and fill the per-user cache
  bool keepReady = true;    // a camera-ready MP3 at the target is used as it is, byte for byte
  bool asIs = false;        // a camera-ready MP3 is used as it is whatever it measures
  std::string title;        // empty: the input's title tag, else its file name
  std::string cacheFolder;  // empty: $XDG_CACHE_HOME/sonvelle/prepared (~/.cache/...)
  int64_t sizeLimit = kMusicSizeLimit;
  std::function<void(double)> progress;       // fraction done, 0..1, never decreasing
  const std::atomic<bool>* cancel = nullptr;  // set from any thread; checked every block
};

struct PrepareResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // names the file and what was found; empty when ok

  // What was found.
  std::string
      inputFormat;  // container / encoding, e.g. "FLAC (Free Lossless Audio Codec) / 16 bit PCM"
  int inputRate = 0;
  int inputChannels = 0;
  double inputSeconds = 0.0;
  double loudnessBefore = 0.0;  // LUFS of the file as a meter reads it; -inf: silence
  double longestSeconds = 0.0;  // the longest sound that fits the limit at 32 kbit/s

  // What was made.
  std::string title;
  int outputRate = 0;
  int outputChannels = 0;
  double outputSeconds = 0.0;
  int kbps = 0;
  int64_t outputBytes = 0;
  double loudnessAfter = 0.0;  // LUFS, measured on the encoded file decoded back
  double truePeakAfter = 0.0;  // dBTP, likewise
  double gainDb = 0.0;         // applied before the limiter
  bool limited = false;        // the limiter reduced some peaks
  bool silenceKept = false;    // too quiet to measure: level kept, not amplified
  bool trimmed = false;
  bool usedAsIs = false;       // the input was camera-ready and copied unchanged
  bool asIsAsked = false;      // ... because asIs said so, though it misses the target
  bool readyLevelled = false;  // camera-ready, but off the target: levelled all the same
  bool shortSound = false;     // under one gating block: measured by ShortSoundLufs
  int soloChannel = -1;        // the mix cancelled: this channel (from 0) was taken alone
  bool targetMissed = false;   // the loudness could not be reached; see shortfallLu
  double shortfallLu = 0.0;    // target minus what was reached, when missed
  bool cached = false;         // taken from the cache
  int encodings = 0;           // encoder passes made (more than one when a check asked)
};

// Writes outPath (through a temporary file in its folder, renamed when whole); on any failure
// or cancel nothing is left there.
PrepareResult PrepareSound(const std::string& inPath, const std::string& outPath,
                           const PrepareOptions& options);

// "m:ss" (or "h:mm:ss") for messages.
std::string FormatDuration(double seconds);
// "m:ss.mmm": where in a file something sits.
std::string FormatTimestamp(double seconds);

}  // namespace audio
