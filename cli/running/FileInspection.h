// SPDX-License-Identifier: MIT
#pragma once
// A look inside a file before it is uploaded: what MPEG audio it holds, read by libmpg123.
// The camera decides what it plays; this only tells the user early.
#include <QString>

struct FileInspection {
  bool audio = false;  // MPEG audio frames were found
  // With audio: "MPEG 1 Layer III, 44100 Hz, 128 kbit/s, 0:03.4" ("VBR, about 96 kbit/s"
  // when the frames' bitrates differ). Without: "no MPEG audio found (it starts with text)".
  QString text;
};

FileInspection InspectMusicFile(const QString& path);
