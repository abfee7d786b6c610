// SPDX-License-Identifier: MIT
#include "tests/cli/options/ProbeCommand.h"

#include <QStringList>
#include <cstdio>

#include "cli/options/SharedOptions.h"
#include "cli/reports/Messages.h"

namespace {

// Defines a small command that echoes words, together with the tables that describe it. The
// descriptor at the end ties option groups, help printer and runner together, so a dispatcher
// given the list from CommandsWithProbe() can reach them.
constexpr OptionId kEcho = OwnOptionId(0);

constexpr OptionRow kProbeOwnOptions[] = {
    {kEcho, "--echo", nullptr, "WORD", HelpSection::Options,
     "print WORD back, in the order given ({echo-most})", OptionRow::kOption},
};
constexpr OptionGroup kProbeOptions[] = {kProbeOwnOptions, kHelpOptionWithAlias};
// Its own placeholder, holding one of the common numbers.
constexpr HelpWord kProbeWords[] = {{"{echo-most}", "at most {jobs-max} words"}};
constexpr const char* kProbeExamples[] = {"sonvelle-cli probe --echo hello"};

void PrintProbeHelp(FILE* out) {
  const QString text = UsageLines(kProbeCommand) + QStringLiteral("\noptions:\n") +
                       OptionHelp(kProbeCommand, HelpSection::Options, 0, 6);
  std::fputs(text.toLocal8Bit().constData(), out);
}

// Collects the --echo words in order and prints them on one line after the whole command line has
// been read. A problem or a stray operand returns at once, so a bad argument after good ones
// prints no words.
int RunProbe(int argc, char** argv) {
  QStringList said;
  OptionReader args(kProbeCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) return UsageError(kProbeCommand, args.Problem());
    if (step == OptionReader::Step::Operand)
      return UsageError(kProbeCommand, QStringLiteral("unexpected argument '%1'").arg(args.Text()));
    // Help ends the run here, dropping words gathered so far and leaving later arguments unread.
    if (args.Row().id == OptionId::Help) {
      PrintProbeHelp(stdout);
      return kExitOk;
    }
    // With Help handled, --echo is the one row left, so its id goes unchecked; a second option of
    // its own would need a test here.
    said.append(args.Value());
  }
  std::printf("%s\n", said.join(u' ').toLocal8Bit().constData());
  return kExitOk;
}

}  // namespace

constinit const CommandDescriptor kProbeCommand = {
    "probe",
    "a command only the tests know",
    "probe [--echo WORD]...",
    kProbeOptions,
    {},
    kProbeExamples,
    false,
    PrintProbeHelp,
    RunProbe,
    false,
    kProbeWords,
};

std::vector<const CommandDescriptor*> CommandsWithProbe() {
  std::vector<const CommandDescriptor*> commands(CliCommands().begin(), CliCommands().end());
  commands.push_back(&kProbeCommand);
  return commands;
}
