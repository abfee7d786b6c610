// SPDX-License-Identifier: MIT
// The commands of sonvelle-cli: adding one is its own file with its descriptor and its own
// option rows, and its name here (declared and listed).
#include <QStringList>
#include <cstring>

#include "cli/commands/Commands.h"

// Each is defined in its command's own file.
extern const CommandDescriptor kDiscoverCommand, kUploadCommand, kListCommand, kPlayCommand,
    kStopCommand, kTargetsCommand, kCamerasCommand, kPrepareCommand, kAnnounceCommand,
    kScheduleCommand, kIdentifyCommand, kSitesCommand, kTalkCommand;

namespace {

const CommandDescriptor* const kCommands[] = {
    &kDiscoverCommand, &kUploadCommand,  &kListCommand,     &kPlayCommand,     &kStopCommand,
    &kTargetsCommand,  &kCamerasCommand, &kPrepareCommand,  &kAnnounceCommand, &kTalkCommand,
    &kIdentifyCommand, &kSitesCommand,   &kScheduleCommand,
};

}  // namespace

CommandList CliCommands() { return kCommands; }

const CommandDescriptor* FindCommand(const char* name, CommandList commands) {
  for (const CommandDescriptor* command : commands)
    if (std::strcmp(command->name, name) == 0) return command;
  return nullptr;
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

void PrintCommandsUsage(FILE* out, CommandList commands) {
  std::fprintf(
      out,
      "usage: sonvelle-cli COMMAND [options]   (sonvelle-cli COMMAND --help for its options)\n"
      "       sonvelle-cli --version\n"
      "       sonvelle-cli --completion bash|zsh|fish\n\ncommands:\n");
  for (const CommandDescriptor* c : commands) std::fprintf(out, "  %-9s %s\n", c->name, c->summary);
}
