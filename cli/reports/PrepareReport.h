// SPDX-License-Identifier: MIT
#pragma once
// What a preparation found and made, for a person (lines) or a program (one JSON object), and
// a progress bar for a terminal's standard error.
#include <QByteArray>
#include <QString>
#include <chrono>

#include "audio/SoundPrepare.h"

// "found: ...", "made: ...", "loudness: ..." and, where any applies, "notes: ...".
QString PrepareLines(const QString& input, const QString& output, const audio::PrepareResult& r);
// One compact JSON object with the keys input, output, found, made, loudness and notes.
QByteArray PrepareJson(const QString& input, const QString& output, const audio::PrepareResult& r);
// What the notes say, as short words: "cached", "used as is", "levelled though camera-ready",
// "silence kept", "short sound", "one channel", "target missed", "trimmed", "limited"; empty
// when none applies.
QString PrepareNotes(const audio::PrepareResult& r);

// Draws "label [#####-----]  42%" on standard error when it is a terminal; else does nothing.
class ProgressBar {
 public:
  explicit ProgressBar(QString label);
  ~ProgressBar();  // clears the line
  void Show(double fraction);

 private:
  const QString m_label;
  const bool m_terminal;
  int m_shown = -1;  // percent on the screen
  std::chrono::steady_clock::time_point m_lastDraw;
};
