// SPDX-License-Identifier: MIT
#pragma once
// How every command of sonvelle-cli ends and speaks on standard error.
#include <QString>
#include <cstdio>

#include "cli/options/MusicOptions.h"

struct CommandDescriptor;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed =
    1;  // a file refused, a camera refused or out of reach, none found
inline constexpr int kExitUsage = 2;

// "sonvelle-cli COMMAND: message" on standard error.
void SayToUser(const CommandDescriptor& command, const QString& message);
void SayToUser(MusicCommand command, const QString& message);
// A usage error in two lines on standard error, "sonvelle-cli: message" and where the
// command's options are explained; returns kExitUsage.
int UsageError(const CommandDescriptor& command, const QString& message);
int UsageError(MusicCommand command, const QString& message);
// The same for a command line that names no command of ours.
int ProgramUsageError(const QString& message);
