// SPDX-License-Identifier: MIT
#pragma once
// The languages espeak-ng speaks, for a choice in a dialog: asked of the program once per run.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "audio/Speech.h"

namespace deskaudio {

// The voice an announcement takes when none is chosen, the same as the command line's.
inline QString FallbackVoice() { return QString::fromStdString(audio::SpeechOptions().voice); }

// The language column of `espeak-ng --voices` output, each once, in the order listed; the
// heading and lines that are no voice are skipped.
QStringList ParseVoiceLanguages(const QByteArray& listing);

// Runs `program --voices` the first time (later calls give the same list); when it cannot be
// run or lists nothing, the list is the fallback alone; the fallback is always in it.
QStringList SpeechLanguages(const QString& program = QStringLiteral("espeak-ng"));

}  // namespace deskaudio
