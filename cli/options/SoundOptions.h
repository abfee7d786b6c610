// SPDX-License-Identifier: MIT
#pragma once
// The sound options of prepare and announce (loudness, rate, voice, repeat), checked against
// the audio library's own limits, and prepare's whole command line.
#include <QString>

#include "audio/SoundPrepare.h"
#include "audio/Speech.h"
#include "cli/options/OptionTable.h"

// False, with the message every command gives, when the value is out of range.
bool ParseLoudness(const QString& text, double* lufs, QString* error);
bool ParseRate(const QString& text, int* rate, QString* error);
bool ParseRepeat(const QString& text, int* repeat, QString* error);
bool ParseVoice(const QString& text, std::string* voice, QString* error);

// prepare's own: a camera-ready MP3 is copied whatever it measures.
inline constexpr OptionId kAsIsOption = OwnOptionId(1);

// prepare's options and its two files; the rest of PrepareOptions keeps its defaults.
struct PrepareArgs {
  bool help = false;
  bool json = false;
  QString input;
  QString output;
  audio::PrepareOptions options;
};

// The sound options every preparing command shares; false when id is none of them.
bool TakeSoundOption(OptionId id, const QString& value, audio::PrepareOptions* options,
                     QString* error, bool* taken);

// argv[0] is the command's name. False, with a reason, on a usage error.
bool ParsePrepareArgs(int argc, char** argv, PrepareArgs* out, QString* error);
