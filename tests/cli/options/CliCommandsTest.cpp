// SPDX-License-Identifier: MIT
// The command list in-process: the dispatcher picks the command its first word names, every
// usage error of every command and sub-command is the same two lines, and each command's
// help is the text users know, made with its descriptor's usage lines and options.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "tests/cli/options/Argv.h"
#include "tests/cli/options/Captured.h"

namespace cli_commands_test {
namespace {

// Recorded sets this pointer and Dispatched clears it before each call, so a null afterwards means
// that the dispatcher returned without starting a command.
const CommandDescriptor* g_started = nullptr;

// Stands in for the program's start: which command was chosen and with which words.
int Recorded(const CommandDescriptor& command, int argc, char** argv) {
  g_started = &command;
  // 42 is a marker no usage error or help returns here (those give 2 and 0), so seeing it proves
  // that the starter ran and its result was passed back. It also needs argv[0] to be the command's
  // name: if the program's name were still in front, the result would be -1.
  return argc > 0 && std::string(argv[0]) == command.name ? 42 : -1;
}

// Puts the program's name in front of the words, as a real command line has it: {"play", "--help"}
// becomes three arguments, and an empty list still gives an argc of 1.
CapturedRun Dispatched(const std::vector<std::string>& words) {
  std::vector<std::string> args{"sonvelle-cli"};
  args.insert(args.end(), words.begin(), words.end());
  // Argv keeps its own copies of the strings and hands out pointers into them, so it has to live
  // until the call below has returned.
  Argv argv(args);
  // Without this reset, the command started by an earlier call would still be recorded when this
  // one ends in a usage error.
  g_started = nullptr;
  return Captured([&] { return DispatchCommandLine(argv.Count(), argv.Values(), Recorded); });
}

TEST(CliCommandsTest, EveryCommandIsDispatchedByItsName) {
  for (const CommandDescriptor* command : CliCommands()) {
    // "--anything" is given to every command to show that the dispatcher passes later words on
    // without judging them; a complaint would show up in run.err.
    const CapturedRun run = Dispatched({command->name, "--anything"});
    EXPECT_EQ(run.exitCode, 42) << command->name;
    EXPECT_EQ(g_started, command) << command->name;
    EXPECT_EQ(run.err, "") << command->name;
  }
}

TEST(CliCommandsTest, ACommandLineWithoutACommandIsAShortUsageError) {
  const struct {
    std::vector<std::string> words;
    const char* err;
  } cases[] = {
      {{}, "sonvelle-cli: a command is needed\nsee 'sonvelle-cli --help'\n"},
      {{"uplaod", "--camera", "h"},
       "sonvelle-cli: unknown command 'uplaod'\nsee 'sonvelle-cli --help'\n"},
      // Only the name of an option is echoed, never what follows '='.
      {{"--pass=s3cret"}, "sonvelle-cli: unknown option '--pass'\nsee 'sonvelle-cli --help'\n"},
      {{"UPLOAD"}, "sonvelle-cli: unknown command 'UPLOAD'\nsee 'sonvelle-cli --help'\n"},
      {{"up\x1b[2Jload"},
       "sonvelle-cli: unknown command 'up\\x1b[2Jload'\nsee 'sonvelle-cli --help'\n"},
      {{"--completion"},
       "sonvelle-cli: --completion needs a shell: bash, zsh or fish\nsee 'sonvelle-cli --help'\n"},
      {{"--completion", "tcsh"},
       "sonvelle-cli: no completion for shell 'tcsh': bash, zsh or fish\n"
       "see 'sonvelle-cli --help'\n"},
      {{"--completion=zsh", "fish"},
       "sonvelle-cli: unexpected argument 'fish'\nsee 'sonvelle-cli --help'\n"},
  };
  // Each case must end with exit code 2, the message on standard error alone, and no command
  // started.
  for (const auto& c : cases) {
    const CapturedRun run = Dispatched(c.words);
    EXPECT_EQ(run.exitCode, 2) << c.err;
    EXPECT_EQ(run.err.toStdString(), c.err);
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(g_started, nullptr) << c.err;
  }
}

TEST(CliCommandsTest, TheProgramsHelpListsEveryCommandWithItsSummary) {
  // The three spellings must give the same listing, so all checks run for each of them.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    const CapturedRun run = Dispatched(words);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("usage: sonvelle-cli COMMAND [options]")) << run.out.constData();
    const qsizetype listed = run.out.indexOf("\ncommands:\n");
    // indexOf gives -1 when the heading is absent, and 0 cannot occur because the usage line comes
    // first.
    ASSERT_GT(listed, 0);
    // 11 is the length of "\ncommands:\n", nine characters and two line ends, so the text left
    // starts at the first command's line.
    QStringList lines = QString::fromUtf8(run.out.mid(listed + 11)).split(u'\n');
    // The line end after the last command leaves an empty string in the split, which would
    // otherwise count as a command.
    lines.removeAll(QString());
    // This has to stop the test on a mismatch, since the loop below uses the line's index to reach
    // into CliCommands().
    ASSERT_EQ(lines.size(), qsizetype(CliCommands().size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const CommandDescriptor& c = *CliCommands()[size_t(i)];
      // The width of -9 pads the name on the right to nine characters, and the format adds one
      // blank: "stop" is followed by six blanks before its summary. The lines must also come in
      // the order of CliCommands().
      EXPECT_EQ(lines[i], QStringLiteral("  %1 %2").arg(QLatin1String(c.name), -9).arg(c.summary));
    }
  }
}

TEST(CliCommandsTest, DescriptorsAreOnePerCommandAndItsOptionsOnePerName) {
  QSet<QString> names;
  for (const CommandDescriptor* c : CliCommands()) {
    EXPECT_FALSE(names.contains(QLatin1String(c->name))) << c->name;
    names.insert(QLatin1String(c->name));
    // Compares addresses, so the lookup must return the very descriptor in the list and not an
    // equal one.
    EXPECT_EQ(FindCommand(c->name), c) << c->name;
    // The blank after the name makes it a whole word, so a usage text starting with a longer name
    // does not pass.
    EXPECT_TRUE(QString::fromUtf8(c->usage).startsWith(QLatin1String(c->name) + u' ')) << c->usage;
    EXPECT_FALSE(c->examples.empty()) << c->name;
    for (const char* example : c->examples)
      EXPECT_TRUE(QString::fromUtf8(example).startsWith(
          QStringLiteral("sonvelle-cli %1 ").arg(QLatin1String(c->name))))
          << example;
    // A name two parsed rows of one command shared would leave the later row unread, as would
    // a group listed twice.
    QSet<QString> parsed;
    for (const OptionGroup group : c->options)
      for (const OptionRow& row : group) {
        // Rows that are for the help alone may repeat a name, so they are kept out of the
        // uniqueness check and of the lookup.
        if (row.kind == OptionRow::kHelpOnly) continue;
        // Names and aliases go into one set, so an alias that equals another row's name fails as
        // well. A row without an alias has a null there.
        for (const char* name : {row.name, row.alias}) {
          if (name == nullptr) continue;
          EXPECT_FALSE(parsed.contains(QLatin1String(name))) << c->name << ' ' << name;
          parsed.insert(QLatin1String(name));
          // group is a copy made by the loop, yet the row's address must equal the one FindOption
          // returns. That holds only while OptionGroup refers to the table's rows and does not own
          // copies of them.
          EXPECT_EQ(FindOption(*c, name), &row) << c->name << ' ' << name;
        }
      }
    EXPECT_TRUE(parsed.contains(QStringLiteral("--help"))) << c->name;
  }
  EXPECT_EQ(FindCommand("nothing"), nullptr);
}

// Each command's help is its file in help/, byte for byte; it starts with the descriptor's
// usage lines and names every option the command takes.
TEST(CliCommandsTest, EveryHelpIsTheTextUsersKnowAndNamesEveryOption) {
  qputenv("SONVELLE_INVENTORY_FILE", "/inventory/cameras.json");  // cameras names its file
  for (const CommandDescriptor* c : CliCommands()) {
    SCOPED_TRACE(c->name);
    const CapturedRun help = Captured([c] {
      c->printHelp(stdout);
      return 0;
    });
    const QByteArray expected =
        SourceText(QStringLiteral("tests/cli/options/help/%1.txt").arg(QLatin1String(c->name)));
    // SourceText gives an empty array for a file it cannot open, so a command added without its
    // help file stops here with its name in the trace.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(help.out.toStdString(), expected.toStdString());
    EXPECT_TRUE(help.out.startsWith(UsageLines(*c).toUtf8()));
    // A brace in the output would be a placeholder that was left unfilled.
    EXPECT_FALSE(help.out.contains('{'));
    // An option counts as named only after white space, a bracket, a comma, a bar or the start of
    // the text, and only up to a word boundary: "--allow-unknown" does not stand in for "--all".
    for (const QString& option : CompletionWords(*c).split(u' '))
      EXPECT_TRUE(QString::fromUtf8(help.out).contains(QRegularExpression(
          QStringLiteral("(^|[\\s\\[(,|])%1\\b").arg(QRegularExpression::escape(option)))))
          << option.toStdString();
    // Help for one command is left to that command: the dispatcher must start it and not answer
    // "--help" itself.
    EXPECT_EQ(Dispatched({c->name, "--help"}).exitCode, 42);
    EXPECT_EQ(g_started, c);
  }
  // The environment belongs to the whole process, so the made-up path is taken out again for the
  // tests that follow.
  qunsetenv("SONVELLE_INVENTORY_FILE");
}

// Every usage error, whichever command or sub-command finds it, is the message and the
// pointer to that command's help; nothing goes to standard output.
TEST(CliCommandsTest, EveryUsageErrorIsTwoLinesNamingTheCommandsHelp) {
  // Both variables point into a fresh directory, at files this test does not create, so the
  // outcome does not hang on what the machine has stored.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qputenv("SONVELLE_INVENTORY_FILE", (dir.path() + QStringLiteral("/cameras.json")).toUtf8());
  qputenv("SONVELLE_REGISTRY_FILE", (dir.path() + QStringLiteral("/registry")).toUtf8());
  // The words begin with the command's name and not the program's, because they go straight to the
  // command's run function, which gets its own name as argv[0].
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"discover", "--jsn"}, "unknown option '--jsn'"},
      {{"discover", "json"}, "unexpected argument 'json'"},
      {{"discover", "--target", "cam"},
       "--target 'cam': not an IPv4 address or range (ADDR or ADDR/PREFIX)"},
      {{"upload", "--camera", "h"}, "nothing to upload: give --slot K FILE"},
      {{"list"}, "--camera HOST[:PORT] is needed (or --cameras FILE, or --all)"},
      {{"play", "--camera", "h", "--slot", "9"}, "slot '9' is not a number from 1 to 5"},
      {{"stop", "--camera", "h", "--password=s3cret"},
       "passwords are never taken from the command line (and the music requests need none)"},
      {{"targets"}, "a subcommand is needed: list, add or remove"},
      {{"targets", "purge"}, "unknown subcommand; use list, add or remove"},
      {{"targets", "list", "extra"}, "list takes no argument"},
      {{"targets", "add"}, "add and remove take one TARGET"},
      {{"cameras"},
       "a subcommand is needed: list, check, add, remove, rename, group, ungroup, import or "
       "export"},
      {{"cameras", "list", "extra"}, "list takes no argument"},
      {{"cameras", "add"}, "add takes one HOST[:PORT]"},
      {{"cameras", "rename", "name:a"}, "rename takes one CAMERA and its NEWNAME"},
      {{"cameras", "group", "lobby"}, "group takes a group NAME and one CAMERA or more"},
      {{"cameras", "remove"}, "remove takes one CAMERA or more"},
      {{"cameras", "import"}, "import takes one FILE"},
      {{"cameras", "export", "--csv", "--json"}, "--csv and --json exclude each other"},
      {{"cameras", "remove", "--name", "x", "name:a"}, "--name and --mac go with add"},
      {{"cameras", "frob"}, "unknown subcommand 'frob'"},
      {{"prepare"}, "no input: give the sound file to prepare"},
      {{"announce"}, "nothing to say: give the TEXT (after -- when it starts with '-')"},
      {{"schedule"}, "a subcommand is needed: add, list, remove, run or due"},
      {{"schedule", "list", "extra"}, "list takes no argument"},
      {{"schedule", "remove"}, "remove takes one NAME"},
      {{"schedule", "list", "--at", "daily"}, "--at and --catch-up go with add and due only"},
      {{"schedule", "due", "--at", "daily", "--allow-unknown"},
       "the cameras, the action, --replace and --allow-unknown go with add only"},
      {{"schedule", "add", "x"}, "add needs --at CALENDAR"},
      {{"schedule", "--all"},
       "--all is not taken: a schedule names its cameras with --camera or --group"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& word : c.words) label += word + ' ';
    SCOPED_TRACE(label);
    const CommandDescriptor* command = FindCommand(c.words[0].c_str());
    ASSERT_NE(command, nullptr);
    Argv argv(c.words);
    // Calls the command itself and leaves the dispatcher out, so the errors seen here are those of
    // the command and its sub-commands.
    const CapturedRun run = Captured([&] { return command->run(argv.Count(), argv.Values()); });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const QStringList lines = QString::fromUtf8(run.err).split(u'\n');
    ASSERT_EQ(lines.size(), 3) << run.err.constData();  // two lines and the end of the last
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("sonvelle-cli: "))) << run.err.constData();
    // 14 is the length of "sonvelle-cli: ", which the line before has checked; what remains must
    // be the whole message, not just its start.
    EXPECT_EQ(lines[0].mid(14).toStdString(), c.message);
    EXPECT_EQ(lines[1], QStringLiteral("see 'sonvelle-cli %1 --help'").arg(command->name));
    EXPECT_EQ(lines[2], QString());
    // One case gives a value after "--password="; it must not be repeated in the error text.
    EXPECT_FALSE(run.err.contains("s3cret"));
  }
  qunsetenv("SONVELLE_INVENTORY_FILE");
  qunsetenv("SONVELLE_REGISTRY_FILE");
}

// An empty inventory lists as its header line alone, ended as every line is.
TEST(CliCommandsTest, AnEmptyInventoryListsItsHeaderLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The path names a file that does not exist, and a missing inventory must count as an empty one:
  // exit code 0 and nothing on standard error.
  qputenv("SONVELLE_INVENTORY_FILE", (dir.path() + QStringLiteral("/cameras.json")).toUtf8());
  Argv argv({"cameras", "list"});
  const CapturedRun run =
      Captured([&] { return kCamerasCommand.run(argv.Count(), argv.Values()); });
  qunsetenv("SONVELLE_INVENTORY_FILE");
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  EXPECT_EQ(run.out, "NAME  MAC  ADDRESS  STATE  MODEL  GROUPS  OFFSET  LAST SEEN  LAST RESULT\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace cli_commands_test
