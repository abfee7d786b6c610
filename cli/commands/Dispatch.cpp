// SPDX-License-Identifier: MIT
// The first word of sonvelle-cli's command line: a command, or one of the program's options.
#include <cstring>

#include "cli/commands/Commands.h"
#include "cli/options/Completion.h"
#include "cli/reports/Messages.h"
#include "fleet/ShownText.h"
#include "res/ProgramVersion.h"

// Turns the first word into help, version, completion, a command from the given list, or a usage
// error. The program's own options are tested before the command lookup, and a word that matches
// nothing ends in one of two errors, chosen by a leading '-'. A command runs through start, with
// argv moved on by one so that its argv[0] is the word that named it.
int DispatchCommandLine(int argc, char** argv,
                        int (*start)(const CommandDescriptor& command, int argc, char** argv),
                        CommandList commands) {
  if (argc < 2) return ProgramUsageError(QStringLiteral("a command is needed"));
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
      std::strcmp(first, "help") == 0) {
    PrintCommandsUsage(stdout, commands);
    return kExitOk;
  }
  if (std::strcmp(first, "--version") == 0) {
    res::PrintProgramVersion(stdout, "sonvelle-cli");
    return kExitOk;
  }
  // 13 is the length of "--completion=", so a value joined by '=' matches, while "--completions"
  // does not.
  if (std::strcmp(first, "--completion") == 0 || std::strncmp(first, "--completion=", 13) == 0)
    return PrintCompletion(argc - 1, argv + 1, commands);
  if (const CommandDescriptor* command = FindCommand(first, commands); command != nullptr)
    return start(*command, argc - 1, argv + 1);
  if (first[0] == '-') {
    // Only the name is echoed: what follows '=' may be a secret.
    const char* equals = std::strchr(first, '=');
    // "--token=abc" is cut to its first 7 characters, "--token"; without '=' the whole word is the
    // name.
    const QString name = QString::fromLocal8Bit(
        first, equals != nullptr ? qsizetype(equals - first) : qsizetype(std::strlen(first)));
    return ProgramUsageError(QStringLiteral("unknown option '%1'").arg(ShownText(name)));
  }
  return ProgramUsageError(
      QStringLiteral("unknown command '%1'").arg(ShownText(QString::fromLocal8Bit(first))));
}
