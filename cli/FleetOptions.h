// SPDX-License-Identifier: MIT
#pragma once
// The options that make upload, list, play and stop serve many cameras at once.
#include <QString>
#include <cstdio>

#include "cli/MusicOptions.h"

inline constexpr int kMaxJobs = 256;

// --jobs N: false, with a reason, unless N is a number from 1 to kMaxJobs.
bool ParseJobs(const QString& text, int* jobs, QString* error);
// Whether the options name a set of cameras rather than the one camera of a single --camera;
// a single --camera without --json keeps the single-camera command and its output.
bool IsFleetRun(const MusicOptions& options);
// Cameras served at a time: --jobs, else 8; play starts the whole set together (up to 256).
int FleetJobs(MusicCommand command, const MusicOptions& options);
// The fleet part of a music command's help text.
void PrintFleetUsage(MusicCommand command, FILE* out);
