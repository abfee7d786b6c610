// SPDX-License-Identifier: MIT
#include "cli/reports/Messages.h"

namespace {

// The first line says what was wrong, the second where to read how it goes: a usage error
// stays short enough to be seen above the prompt.
int SayUsage(QString message, const char* command) {
  message.replace(u'\n', u' ');
  std::fprintf(stderr, "sonvelle-cli: %s\nsee 'sonvelle-cli %s%s--help'\n",
               message.toLocal8Bit().constData(), command, *command != '\0' ? " " : "");
  return kExitUsage;
}

}  // namespace

void SayToUser(CliCommand command, const QString& message) {
  std::fprintf(stderr, "sonvelle-cli %s: %s\n", CliCommandName(command),
               message.toLocal8Bit().constData());
}

void SayToUser(MusicCommand command, const QString& message) {
  SayToUser(static_cast<CliCommand>(command), message);
}

int UsageError(CliCommand command, const QString& message) {
  return SayUsage(message, CliCommandName(command));
}

int UsageError(MusicCommand command, const QString& message) {
  return UsageError(static_cast<CliCommand>(command), message);
}

int ProgramUsageError(const QString& message) { return SayUsage(message, ""); }
