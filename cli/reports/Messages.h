// SPDX-License-Identifier: MIT
#pragma once
// How every command of sonvelle-cli ends and speaks on standard error.
#include <QString>
#include <cstdio>

#include "cli/options/MusicOptions.h"
#include "cli/options/OptionTable.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed =
    1;  // a file refused, a camera refused or out of reach, none found
inline constexpr int kExitUsage = 2;

// "sonvelle-cli COMMAND: message" on standard error.
void SayToUser(CliCommand command, const QString& message);
void SayToUser(MusicCommand command, const QString& message);
// The message and where the options are explained; returns kExitUsage.
int UsageError(MusicCommand command, const QString& message);
// The message and the whole help text on standard error, as discover and targets answer a
// usage error; returns kExitUsage.
int UsageError(CliCommand command, const QString& message, void (*printHelp)(FILE*));
