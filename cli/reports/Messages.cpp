// SPDX-License-Identifier: MIT
#include "cli/reports/Messages.h"

#include "cli/commands/Commands.h"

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

void SayToUser(const CommandDescriptor& command, const QString& message) {
  std::fprintf(stderr, "sonvelle-cli %s: %s\n", command.name, message.toLocal8Bit().constData());
}

void SayToUser(MusicCommand command, const QString& message) {
  SayToUser(MusicDescriptor(command), message);
}

int UsageError(const CommandDescriptor& command, const QString& message) {
  return SayUsage(message, command.name);
}

int UsageError(MusicCommand command, const QString& message) {
  return UsageError(MusicDescriptor(command), message);
}

int ProgramUsageError(const QString& message) { return SayUsage(message, ""); }
