// SPDX-License-Identifier: MIT
#pragma once
// How long an MP3 file plays, from its frame headers alone (MPEG 1, 2 and 2.5, Layer III): an
// announcement's lock is held that long and what it interrupted restarts after it.
#include <QString>
#include <cstdint>

// Milliseconds, or -1 when the file cannot be read or holds no frame.
int64_t Mp3LengthMs(const QString& path);
