// SPDX-License-Identifier: MIT
#pragma once
// The languages espeak-ng speaks, for a choice in a dialog: asked of the program once per run.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace deskaudio {

inline constexpr char kFallbackVoice[] = "en";

// The language column of `espeak-ng --voices` output, each once, in the order listed; the
// heading and lines that are no voice are skipped.
QStringList ParseVoiceLanguages(const QByteArray& listing);

// Runs `program --voices` the first time (later calls give the same list); when it cannot be
// run or lists nothing, the list is the fallback alone; the fallback is always in it.
QStringList SpeechLanguages(const QString& program = QStringLiteral("espeak-ng"));

}  // namespace deskaudio
