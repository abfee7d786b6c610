// SPDX-License-Identifier: MIT
#include "cli/reports/Messages.h"

void SayToUser(CliCommand command, const QString& message) {
  std::fprintf(stderr, "sonvelle-cli %s: %s\n", CliCommandName(command),
               message.toLocal8Bit().constData());
}

void SayToUser(MusicCommand command, const QString& message) {
  SayToUser(static_cast<CliCommand>(command), message);
}

int UsageError(MusicCommand command, const QString& message) {
  SayToUser(command, message);
  std::fprintf(stderr, "(sonvelle-cli %s --help for the options)\n", MusicCommandName(command));
  return kExitUsage;
}

int UsageError(CliCommand command, const QString& message, void (*printHelp)(FILE*)) {
  SayToUser(command, message);
  printHelp(stderr);
  return kExitUsage;
}
