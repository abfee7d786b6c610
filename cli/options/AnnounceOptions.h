// SPDX-License-Identifier: MIT
#pragma once
// announce's command line: the text, how it is spoken and prepared, and either the cameras
// (as the music commands take them) and the slot, or the one file to write.
#include <QString>

#include "audio/SoundPrepare.h"
#include "audio/Speech.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/OptionTable.h"
#include "fleet/Announcement.h"  // kDefaultAnnounceSlot, where a schedule without --slot plays

// announce --voices: list the installed voices instead of announcing.
inline constexpr OptionId kVoicesOption = OwnOptionId(1);
// What an announcement does to music and to another announcement on the same cameras.
inline constexpr OptionId kNoResumeOption = OwnOptionId(2);
inline constexpr OptionId kUrgentOption = OwnOptionId(3);
inline constexpr OptionId kLockWaitOption = OwnOptionId(4);
inline constexpr int kMaxLockWaitSeconds = 3600;

struct AnnounceOptions {
  bool help = false;
  bool listVoices = false;
  QString text;        // the operands, joined with spaces
  MusicOptions music;  // cameras, time limit, proxy, fleet options; playSlot is the slot
  audio::SpeechOptions speech;
  audio::PrepareOptions prepare;
  QString output;       // --output: only this file is written
  bool resume = true;   // --no-resume leaves the cameras quiet after it
  bool urgent = false;  // cuts in on another announcement instead of waiting
  int lockWaitMs = kAnnounceLockWaitMs;
};

// argv[0] is the command's name. False, with a reason, on a usage error.
bool ParseAnnounceOptions(int argc, char** argv, AnnounceOptions* out, QString* error);
