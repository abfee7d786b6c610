// SPDX-License-Identifier: MIT
#pragma once
// Text spoken by espeak-ng (a separate program, never linked), optionally after a two-tone
// chime and said several times, then prepared like any other sound.
#include <string>
#include <vector>

#include "audio/SoundPrepare.h"
#include "res/Limits.h"

namespace audio {

struct SpeechOptions {
  std::string voice = "en";  // an espeak-ng voice or language name
  bool chime = false;        // a short two-tone ding before each saying
  int repeat = 1;            // 1..kMaxRepeat sayings in one file
  std::string program = "espeak-ng";
  int timeLimitSeconds = 60;  // for each run of the program
};

constexpr int kMaxRepeat = kMaxAnnounceRepeat;
constexpr size_t kMaxSpeechText = kMaxAnnounceTextBytes;  // bytes

// This process's environment for a run of the speaker. Its sound-output library sets up a
// runtime folder even when only a file is written, and where the session has none it would
// leave one behind in the temporary folder; so it is pointed at runtimeFolder, which the caller
// removes afterwards.
std::vector<std::string> SpeakerEnvironment(const std::string& runtimeFolder);

// Writes the whole spoken sound (chimes, sayings and pauses) as a WAV file.
bool SpeakToWav(const std::string& text, const SpeechOptions& speech, const std::string& wavPath,
                std::string* error);

// SpeakToWav into a private temporary file, then PrepareSound into outPath; the title is the
// text unless prepare.title says otherwise.
PrepareResult PrepareSpeech(const std::string& text, const std::string& outPath,
                            const SpeechOptions& speech, PrepareOptions prepare);

}  // namespace audio
