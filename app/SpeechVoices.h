// SPDX-License-Identifier: MIT
#pragma once
// The voices installed here, for a choice in a dialog: grouped by language, the default of each
// first; asked of the system once per run.
#include <QList>
#include <QString>
#include <QStringList>

#include "audio/Speech.h"

namespace deskaudio {

// The voice an announcement takes when none is chosen, the same as the command line's.
inline QString FallbackVoice() { return QString::fromStdString(audio::SpeechOptions().voice); }

struct VoiceGroup {
  QString language;    // "en"
  QStringList voices;  // "flite:rms", ...; the language's default first
};

// The installed voices (later calls give the same list); empty when none is installed.
QList<VoiceGroup> SpeechVoiceGroups();

// What the fallback language is spoken with here ("flite:rms"), or the fallback itself when
// no voice speaks it, so that "Play now" says which package is missing.
QString DefaultVoice();

}  // namespace deskaudio
