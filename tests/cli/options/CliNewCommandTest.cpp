// SPDX-License-Identifier: MIT
// A new command is its own descriptor and a place in a command list: given the program's list
// with the probe added, the dispatcher runs it, the program's help lists it, its help and its
// usage errors are made from its rows, and both generated completions offer it and its option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options/Completion.h"
#include "tests/cli/options/Argv.h"
#include "tests/cli/options/Captured.h"
#include "tests/cli/options/ProbeCommand.h"

namespace cli_new_command_test {
namespace {

// Runs the dispatcher and the completion generator in-process with the probe command added to the
// program's list, and compares what they print with exact text. Dispatched turns a list of words
// into an argument vector, hands it to DispatchCommandLine with Started as the step that runs the
// chosen command, and returns the exit code and both streams that Captured collected. The tests
// share no state: each gets its own list from CommandsWithProbe, and the program's unchanged list
// is what two of them compare against.
int Started(const CommandDescriptor& command, int argc, char** argv) {
  return command.run(argc, argv);
}

// Puts the program name in front as argv[0], so words holds just what a user would type after it:
// {"probe", "--help"} becomes a vector of three. args and argv are locals that outlive the call,
// which the lambda needs because it captures by reference.
CapturedRun Dispatched(const std::vector<std::string>& words, CommandList commands) {
  std::vector<std::string> args{"sonvelle-cli"};
  args.insert(args.end(), words.begin(), words.end());
  Argv argv(args);
  return Captured(
      [&] { return DispatchCommandLine(argv.Count(), argv.Values(), Started, commands); });
}

constexpr const char* kProbeHelp =
    "usage: sonvelle-cli probe [--echo WORD]...\n"
    "\n"
    "options:\n"
    "  --echo WORD\n"
    "      print WORD back, in the order given (at most 256 words)\n"
    "  --help, -h\n"
    "      this text\n";

TEST(CliNewCommandTest, TheDispatcherAndTheProgramsHelpTakeItFromTheList) {
  const std::vector<const CommandDescriptor*> withProbe = CommandsWithProbe();
  const CapturedRun help = Dispatched({"--help"}, withProbe);
  EXPECT_EQ(help.exitCode, 0);
  // Checking the end of the text pins the probe as the last row, straight after schedule, with its
  // summary in the same column; the rows before these two are not compared here.
  EXPECT_TRUE(
      help.out.endsWith("  schedule  add, list, remove or run timed sounds (systemd user "
                        "timers)\n  probe     a command only the tests know\n"))
      << help.out.constData();

  const CapturedRun echoed = Dispatched({"probe", "--echo", "hello", "--echo=there"}, withProbe);
  EXPECT_EQ(echoed.exitCode, 0) << echoed.err.constData();
  EXPECT_EQ(echoed.out, "hello there\n");
  EXPECT_EQ(echoed.err, "");

  // The program's own list stays as it is.
  const CapturedRun unknown = Dispatched({"probe"}, CliCommands());
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "sonvelle-cli: unknown command 'probe'\nsee 'sonvelle-cli --help'\n");
  EXPECT_FALSE(Dispatched({"--help"}, CliCommands()).out.contains("  probe "));
}

TEST(CliNewCommandTest, ItsHelpAndUsageErrorsAreMadeFromItsDescriptor) {
  const std::vector<const CommandDescriptor*> withProbe = CommandsWithProbe();
  // Both streams are stated for every case: help goes to standard output with code 0, a usage
  // error to standard error with code 2, and the other stream must stay empty.
  const struct {
    std::vector<std::string> words;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"probe", "--help"}, 0, kProbeHelp, ""},
      {{"probe", "--echo", "x", "-h"}, 0, kProbeHelp, ""},
      {{"probe", "--frob"},
       2,
       "",
       "sonvelle-cli: unknown option '--frob'\nsee 'sonvelle-cli probe --help'\n"},
      {{"probe", "--echo"},
       2,
       "",
       "sonvelle-cli: --echo needs a value\nsee 'sonvelle-cli probe --help'\n"},
      {{"probe", "--help=1"},
       2,
       "",
       "sonvelle-cli: --help takes no value\nsee 'sonvelle-cli probe --help'\n"},
      {{"probe", "word"},
       2,
       "",
       "sonvelle-cli: unexpected argument 'word'\nsee 'sonvelle-cli probe --help'\n"},
      // A group it does not list is not its: the camera options are the music commands'.
      {{"probe", "--camera", "h"},
       2,
       "",
       "sonvelle-cli: unknown option '--camera'\nsee 'sonvelle-cli probe --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    const CapturedRun run = Dispatched(c.words, withProbe);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.toStdString(), c.out);
    EXPECT_EQ(run.err.toStdString(), c.err);
  }
}

// The scripts made with the probe are the program's own plus exactly the probe's lines.
TEST(CliNewCommandTest, BothCompletionsOfferItAndItsOptionAndNothingElseChanges) {
  const std::vector<const CommandDescriptor*> withProbe = CommandsWithProbe();
  const struct {
    CompletionShell shell;
    const char* name;
    // Whole blocks with their line breaks, since what is left after cutting them out must match
    // the program's own script to the character.
    std::vector<const char*> probeParts;
  } shells[] = {
      {CompletionShell::Zsh,
       "zsh",
       {"    'probe:a command only the tests know'\n",
        "    (probe)\n"
        "      _arguments -s -S \\\n"
        "        '*--echo[print WORD back, in the order given (at most 256 words)]:WORD: ' \\\n"
        "        '*--help[this text]' \\\n"
        "        '*-h[this text]'\n"
        "      ;;\n"}},
      {CompletionShell::Fish,
       "fish",
       {"complete -c sonvelle-cli -n __sonvelle_cli_none -a probe -d 'a command only the tests "
        "know'\n",
        "\n"
        "complete -c sonvelle-cli -n '__sonvelle_cli_using probe' -l echo -x -d 'print WORD "
        "back, in the order given (at most 256 words)'\n"
        "complete -c sonvelle-cli -n '__sonvelle_cli_using probe' -l help -s h -d 'this text'\n"}},
  };
  for (const auto& s : shells) {
    SCOPED_TRACE(s.name);
    const QString own = CompletionScript(s.shell);
    QString script = CompletionScript(s.shell, withProbe);
    for (const char* part : s.probeParts) {
      EXPECT_FALSE(own.contains(QLatin1String(part))) << part;
      // Exactly one match is checked before the removal: remove() drops every match, so a block
      // written twice would otherwise vanish unseen and the comparison after the loop would still
      // pass.
      EXPECT_EQ(script.count(QLatin1String(part)), 1) << part << "\n" << script.toStdString();
      script.remove(QLatin1String(part));
    }
    EXPECT_EQ(script.toStdString(), own.toStdString());
    // script has been cut down by now, so the check below makes the full script afresh. It shows
    // that --completion prints the script for the list the dispatcher was given, not for the
    // program's own.
    const CapturedRun printed = Dispatched({"--completion", s.name}, withProbe);
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.out, CompletionScript(s.shell, withProbe).toUtf8());
  }
}

}  // namespace
}  // namespace cli_new_command_test
