// SPDX-License-Identifier: MIT
#include "cli/MusicMessages.h"

#include <cstdio>

// Messages use standard error, leaving standard output to results; UsageError adds a hint.
void SayToUser(MusicCommand command, const QString& message) {
  std::fprintf(stderr, "sonvelle-cli %s: %s\n", MusicCommandName(command),
               message.toLocal8Bit().constData());
}

int UsageError(MusicCommand command, const QString& message) {
  SayToUser(command, message);
  std::fprintf(stderr, "(sonvelle-cli %s --help for the options)\n", MusicCommandName(command));
  // Returned so that callers can report and exit in one statement.
  return kExitUsage;
}
