// SPDX-License-Identifier: MIT
// The commands of sonvelle-cli: adding one is its own file with its descriptor, and a line here.
#include <QStringList>
#include <cstring>

#include "cli/commands/Commands.h"

namespace {

const CommandDescriptor* const kCommands[] = {
    &kDiscoverCommand, &kUploadCommand,  &kListCommand,    &kPlayCommand,     &kStopCommand,
    &kTargetsCommand,  &kCamerasCommand, &kPrepareCommand, &kAnnounceCommand, &kScheduleCommand,
};

}  // namespace

std::span<const CommandDescriptor* const> CliCommands() { return kCommands; }

const CommandDescriptor* FindCommand(const char* name) {
  for (const CommandDescriptor* command : kCommands)
    if (std::strcmp(command->name, name) == 0) return command;
  return nullptr;
}

const CommandDescriptor& CommandOf(CliCommand id) {
  for (const CommandDescriptor* command : kCommands)
    if (command->id == id) return *command;
  return *kCommands[0];  // every CliCommand has its descriptor (the help test walks them all)
}

QString UsageLines(const CommandDescriptor& command) {
  QString text;
  const QStringList lines = QString::fromUtf8(command.usage).split(u'\n');
  for (const QString& line : lines) {
    if (line.startsWith(u' '))
      text += line;
    else
      text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
              QStringLiteral("sonvelle-cli ") + line;
    text += u'\n';
  }
  return text;
}

void PrintCommandsUsage(FILE* out) {
  std::fprintf(
      out,
      "usage: sonvelle-cli COMMAND [options]   (sonvelle-cli COMMAND --help for its options)\n"
      "       sonvelle-cli --version\n"
      "       sonvelle-cli --completion bash|zsh|fish\n\ncommands:\n");
  for (const CommandDescriptor* c : kCommands)
    std::fprintf(out, "  %-9s %s\n", c->name, c->summary);
}
