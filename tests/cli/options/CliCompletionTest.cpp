// SPDX-License-Identifier: MIT
// The completions against the command list and the option table: the packaged zsh and fish
// files are what 'sonvelle-cli --completion' makes, each offers every command with its own
// options and sub-commands, and the shells themselves read them so (where they are installed).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli/commands/Commands.h"
#include "cli/options/Completion.h"
#include "cli/options/OptionTable.h"
#include "music/MusicSlots.h"
#include "tests/cli/options/Captured.h"

namespace cli_completion_test {
namespace {

using Words = QSet<QString>;

// What the table says a command's completion offers: its option names and their aliases.
Words TableOptions(const CommandDescriptor& c) {
  Words words;
  for (const QString& name : CompletionWords(c).split(u' ')) words.insert(name);
  // The aliases are read from the rows themselves; being a set, words takes one that is already
  // there without harm. Rows for the help alone are left out because they are not offered.
  for (const OptionGroup group : c.options)
    for (const OptionRow& row : group)
      if (row.alias != nullptr && row.kind != OptionRow::kHelpOnly)
        words.insert(QString::fromLatin1(row.alias));
  return words;
}

// Skipping empty parts makes an empty text an empty set, where a plain split would give one empty
// word.
Words WordsOf(const QString& text) {
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  return Words(words.begin(), words.end());
}

// The one text a pattern captured, as words; none when it matched nothing.
Words OnlyMatch(const Words& matched) {
  // Two different captures give an empty set just as none does, so an ambiguous script fails for a
  // command with sub-commands. For a command without them, the empty set is the expected answer.
  return matched.size() == 1 ? WordsOf(*matched.begin()) : Words();
}

Words CommandNames() {
  Words names;
  for (const CommandDescriptor* c : CliCommands()) names.insert(QLatin1String(c->name));
  return names;
}

Words Subcommands(const CommandDescriptor& c) {
  Words words;
  for (const char* word : c.subcommands) words.insert(QLatin1String(word));
  return words;
}

// Collects the first group of each match, so a pattern needs one pair of capturing brackets.
// Repeated captures fall together in the set: the comparisons show missing and surplus words, not
// words offered twice.
Words Matches(const QString& text, const QString& pattern) {
  Words found;
  const QRegularExpression re(pattern);
  for (auto it = re.globalMatch(text); it.hasNext();) found.insert(it.next().captured(1));
  return found;
}

TEST(CliCompletionTest, PackagedFilesAreWhatTheProgramMakes) {
  const struct {
    CompletionShell shell;
    const char* file;
  } files[] = {{CompletionShell::Zsh, "packaging/completion/_sonvelle-cli"},
               {CompletionShell::Fish, "packaging/completion/sonvelle-cli.fish"}};
  for (const auto& f : files) {
    // The packaged file must equal the made script to the byte, so a change to a command, an
    // option or the script's wording needs the file made again as the message says.
    const QByteArray packaged = SourceText(QString::fromLatin1(f.file));
    ASSERT_FALSE(packaged.isEmpty()) << f.file;
    EXPECT_EQ(CompletionScript(f.shell).toStdString(), packaged.toStdString())
        << f.file << " is out of date: make it again with 'sonvelle-cli --completion "
        << (f.shell == CompletionShell::Zsh ? "zsh" : "fish") << " > " << f.file << "'";
  }
}

TEST(CliCompletionTest, ZshOffersEachCommandsOptionsAndSubcommands) {
  const QString script = CompletionScript(CompletionShell::Zsh);
  // A command's entry is indented by four blanks and quoted, with a colon after the name: "
  // 'play:" yields "play".
  EXPECT_EQ(Matches(script, QStringLiteral("\\n    '([a-z]+):")), CommandNames());
  for (const CommandDescriptor* c : CliCommands()) {
    SCOPED_TRACE(c->name);
    const qsizetype start = script.indexOf(QStringLiteral("\n    (%1)\n").arg(c->name));
    ASSERT_GE(start, 0);
    // Cuts the script at the ";;" that ends this command's branch; without the cut, the options of
    // the branches after it would be counted too.
    const QString arm = script.mid(start, script.indexOf(QLatin1String(";;"), start) - start);
    // An entry such as '*--slot[ yields "--slot", and one for an alias such as '*-h[ yields "-h".
    // Comparing sets catches an option that is missing as well as one the table lacks.
    EXPECT_EQ(Matches(arm, QStringLiteral("'\\*(--?[a-z-]+)\\[")), TableOptions(*c));
    const Words offered = Matches(arm, QStringLiteral("'1:subcommand:\\(([^)]*)\\)'"));
    EXPECT_EQ(OnlyMatch(offered), Subcommands(*c));
  }
}

TEST(CliCompletionTest, FishOffersEachCommandsOptionsAndSubcommands) {
  const QString script = CompletionScript(CompletionShell::Fish);
  EXPECT_EQ(Matches(script, QStringLiteral("-n __sonvelle_cli_none -a ([a-z]+) ")), CommandNames());
  for (const CommandDescriptor* c : CliCommands()) {
    SCOPED_TRACE(c->name);
    // The quote closing the condition right after the name keeps out the lines with "; and
    // __sonvelle_cli_first", which offer sub-commands and are matched separately below.
    const QString lead = QStringLiteral("-n '__sonvelle_cli_using %1'").arg(c->name);
    Words offered;
    for (const QString& line : script.split(u'\n')) {
      if (!line.contains(lead)) continue;
      // fish takes long names after -l and letters after -s without their dashes, so the dashes
      // are put back to compare with the table: "-l slot" becomes "--slot".
      for (const QString& name : Matches(line, QStringLiteral(" -l ([a-z-]+)")))
        offered.insert(QStringLiteral("--") + name);
      for (const QString& name : Matches(line, QStringLiteral(" -s ([a-z])")))
        offered.insert(QStringLiteral("-") + name);
    }
    EXPECT_EQ(offered, TableOptions(*c));
    const Words subs = Matches(
        script, QStringLiteral("using %1; and __sonvelle_cli_first' -a '([^']*)'").arg(c->name));
    EXPECT_EQ(OnlyMatch(subs), Subcommands(*c));
  }
}

// The hand-written bash file names the same commands and sub-commands; its options are held
// to the table by CliHelpTest.
TEST(CliCompletionTest, BashNamesEveryCommandAndSubcommand) {
  const QString script = CompletionScript(CompletionShell::Bash);
  ASSERT_FALSE(script.isEmpty());
  // Exactly one distinct list may be found, so that the comparison below cannot pick between two.
  const Words listed = Matches(script, QStringLiteral("local commands=\"([^\"]*)\""));
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(OnlyMatch(listed), CommandNames());
  for (const CommandDescriptor* c : CliCommands()) {
    if (c->subcommands.empty()) continue;
    QStringList words;
    for (const char* word : c->subcommands) words.append(QLatin1String(word));
    // Unlike the set comparisons for zsh and fish, this one needs the sub-commands in the
    // descriptor's order, and a blank after the last one, so that a longer word there does not
    // pass.
    EXPECT_TRUE(script.contains(QStringLiteral("compgen -W \"%1 ").arg(words.join(u' '))))
        << c->name << ": its sub-commands are not offered as " << words.join(u' ').toStdString();
  }
}

// Gives an empty string when the shell is not in the search path; the callers skip on that.
QString Shell(const char* name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

// Returns the lines of standard output without the empty ones; standard error is not among them.
QStringList RunShell(const QString& program, const QStringList& args, int* exitCode) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000)) process.kill();
  *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
  lines.removeAll(QString());
  return lines;
}

TEST(CliCompletionTest, TheShellsReadTheScripts) {
  const struct {
    const char* shell;
    CompletionShell which;
  } shells[] = {{"bash", CompletionShell::Bash},
                {"zsh", CompletionShell::Zsh},
                {"fish", CompletionShell::Fish}};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int tried = 0;
  for (const auto& s : shells) {
    const QString program = Shell(s.shell);
    // A shell that is not installed is passed over, and tried keeps count so that a run without
    // any shell is reported as skipped and not as passed.
    if (program.isEmpty()) continue;
    ++tried;
    QFile file(dir.filePath(QLatin1String(s.shell)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(CompletionScript(s.which).toUtf8());
    // Closing writes out what is still buffered, so the shell, a separate process, reads the whole
    // script.
    file.close();
    int rc = -1;
    // With -n each of the three shells parses the file without running it, so this finds syntax
    // errors but says nothing about what is offered.
    const QStringList said = RunShell(program, {QStringLiteral("-n"), file.fileName()}, &rc);
    EXPECT_EQ(rc, 0) << s.shell << ": " << said.join(u'\n').toStdString();
  }
  if (tried == 0) GTEST_SKIP() << "no shell found to read the scripts";
}

// fish completes from the script as a user's shell would: the commands first, then each
// command's options, slot numbers after --slot and the shell names after --completion.
TEST(CliCompletionTest, FishCompletesFromTheScript) {
  const QString fish = Shell("fish");
  if (fish.isEmpty()) GTEST_SKIP() << "fish is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("sonvelle-cli.fish")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(CompletionScript(CompletionShell::Fish).toUtf8());
  file.close();
  // Loads the script in a new fish for each line and asks it for the completions. --no-config
  // keeps the user's own settings from adding to the answers.
  const auto offered = [&](const QString& line) {
    int rc = -1;
    const QStringList lines =
        RunShell(fish,
                 {QStringLiteral("--no-config"), QStringLiteral("-c"),
                  QStringLiteral("source %1; complete -C '%2'").arg(file.fileName(), line)},
                 &rc);
    Words words;
    // fish prints a candidate and its description with a tab between them, so only the part before
    // the tab is kept.
    for (const QString& l : lines) words.insert(l.section(u'\t', 0, 0));
    EXPECT_EQ(rc, 0) << line.toStdString();
    return words;
  };
  // The blank at the end matters: it starts a new, empty word, so every command fits it.
  EXPECT_EQ(offered(QStringLiteral("sonvelle-cli ")), CommandNames());
  EXPECT_EQ(offered(QStringLiteral("sonvelle-cli --comp")), Words{QStringLiteral("--completion")});
  EXPECT_EQ(offered(QStringLiteral("sonvelle-cli --completion ")),
            (Words{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")}));
  Words numbers;
  // The expected numbers follow kSlotCount, so the script has to follow it too.
  for (int slot = 1; slot <= kSlotCount; ++slot) numbers.insert(QString::number(slot));
  EXPECT_EQ(offered(QStringLiteral("sonvelle-cli play --slot ")), numbers);
  for (const CommandDescriptor* c : CliCommands()) {
    // Compared with CompletionWords and not TableOptions: the word being completed already starts
    // with two dashes, which an alias of one dash and a letter cannot match.
    EXPECT_EQ(offered(QStringLiteral("sonvelle-cli %1 --").arg(c->name)),
              WordsOf(CompletionWords(*c)))
        << c->name;
  }
}

}  // namespace
}  // namespace cli_completion_test
