// SPDX-License-Identifier: MIT
#pragma once
// Text spoken by one of the speech programs of audio/Voices.h (each a separate program, never
// linked), optionally after a two-tone chime and said several times, then prepared like any
// other sound.
#include <string>
#include <vector>

#include "audio/SoundPrepare.h"
#include "res/Limits.h"

namespace audio {

struct SpeechOptions {
  std::string voice = "en";   // "engine:voice" or a language (its clearest installed voice)
  bool chime = false;         // a short two-tone ding before each saying
  int repeat = 1;             // 1..kMaxRepeat sayings in one file
  int timeLimitSeconds = 60;  // for each run of the program
};

constexpr int kMaxRepeat = kMaxAnnounceRepeat;
constexpr size_t kMaxSpeechText = kMaxAnnounceTextBytes;  // bytes

// Writes the whole spoken sound (chimes, sayings and pauses) as a WAV file. Markup (<speak>,
// <break/>) is read as markup by a voice whose program takes it and refused for the others.
bool SpeakToWav(const std::string& text, const SpeechOptions& speech, const std::string& wavPath,
                std::string* error);

// SpeakToWav into a private temporary file, then PrepareSound into outPath; the title is the
// text (without its markup) unless prepare.title says otherwise.
PrepareResult PrepareSpeech(const std::string& text, const std::string& outPath,
                            const SpeechOptions& speech, PrepareOptions prepare);

}  // namespace audio
