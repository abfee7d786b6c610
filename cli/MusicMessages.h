// SPDX-License-Identifier: MIT
#pragma once
// How the music commands end and speak on standard error, for one camera or many.
#include <QString>

#include "cli/MusicOptions.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file refused, or a camera refused or out of reach
inline constexpr int kExitUsage = 2;

// "sonvelle-cli COMMAND: message" on standard error.
void SayToUser(MusicCommand command, const QString& message);
// The message and where the options are explained; returns kExitUsage.
int UsageError(MusicCommand command, const QString& message);
