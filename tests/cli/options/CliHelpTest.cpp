// SPDX-License-Identifier: MIT
// The help texts made from the option table, byte for byte against the texts users have read
// (help/*.txt), and the bash completion, which offers each command's options by hand.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/OptionTable.h"

namespace {

// Takes a path relative to the source tree. A file that cannot be opened reads as empty, so the
// callers assert that they got some text before comparing.
QByteArray SourceFile(const QString& path) {
  QFile file(QStringLiteral(SONVELLE_TEST_SOURCE_DIR "/") + path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// PrintMusicUsage writes to a FILE, so its text goes through a temporary one. Without that file
// the result is empty, which cannot equal the expected text.
QByteArray Printed(MusicCommand command) {
  FILE* out = std::tmpfile();
  if (out == nullptr) return {};
  PrintMusicUsage(command, out);
  // After printing, the file position is the length of the text. It has to be taken before the
  // rewind, which sets it back to 0.
  QByteArray text(static_cast<qsizetype>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(static_cast<qsizetype>(std::fread(text.data(), 1, size_t(text.size()), out)));
  std::fclose(out);
  return text;
}

TEST(CliHelpTest, MusicHelpIsByteForByteTheTextUsersKnow) {
  for (const MusicCommand command :
       {MusicCommand::Upload, MusicCommand::List, MusicCommand::Play, MusicCommand::Stop}) {
    const QString name = QString::fromLatin1(MusicCommandName(command));
    const QByteArray expected =
        SourceFile(QStringLiteral("tests/cli/options/help/%1.txt").arg(name));
    ASSERT_FALSE(expected.isEmpty()) << name.toStdString();
    EXPECT_EQ(Printed(command).toStdString(), expected.toStdString()) << name.toStdString();
  }
}

TEST(CliHelpTest, DiscoverOptionsComeFromTheTable) {
  const QByteArray expected = SourceFile(QStringLiteral("tests/cli/options/help/discover.txt"));
  const QString lines = OptionHelp(kDiscoverCommand, HelpSection::Options, 9, 11);
  // Needed because every text contains the empty one: without it, a table that yields no lines
  // would pass the check below.
  ASSERT_FALSE(lines.isEmpty());
  // The lines must stand in the help file as one unbroken block, so their order and spacing count
  // as much as their words.
  EXPECT_TRUE(expected.contains(lines.toUtf8())) << lines.toStdString();
}

TEST(CliHelpTest, ScheduleOptionsComeFromTheTable) {
  const QByteArray expected = SourceFile(QStringLiteral("tests/cli/options/help/schedule.txt"));
  const QString lines = OptionHelp(kScheduleCommand, HelpSection::Options, 19, 21);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(expected.contains(lines.toUtf8())) << lines.toStdString();
}

TEST(CliHelpTest, EveryPlaceholderIsFilled) {
  for (const CommandDescriptor* descriptor : CliCommands()) {
    const CommandDescriptor& command = *descriptor;
    for (const HelpSection section : {HelpSection::Options, HelpSection::Fleet}) {
      // A command without rows in a section may give an empty text here, which passes.
      const QString text = OptionHelp(command, section, 0, 6);
      EXPECT_FALSE(text.contains(u'{')) << command.name << '\n' << text.toStdString();
    }
  }
  // Play lets the whole set go at once; the others default to a number of cameras.
  EXPECT_TRUE(OptionHelp(kPlayCommand, HelpSection::Fleet, 22, 24)
                  .contains(QStringLiteral("1-%1 (default the whole set)").arg(kMaxJobs)));
  EXPECT_TRUE(OptionHelp(kStopCommand, HelpSection::Fleet, 22, 24)
                  .contains(QStringLiteral("1-%1 (default %2)").arg(kMaxJobs).arg(kDefaultJobs)));
}

// The options that the completion script offers for a command, its variables expanded.
QSet<QString> CompletionOffers(const QString& script, const QString& command) {
  QMap<QString, QString> variables;
  // Takes only values without a "$", so a variable built from other variables is not recorded and
  // adds no options below.
  static const QRegularExpression assignment(QStringLiteral("\\b(\\w+)=\"([^\"$]*)\""));
  for (auto it = assignment.globalMatch(script); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    variables[m.captured(1)] = m.captured(2);
  }
  // One branch may serve several commands: "play | stop) options=" is found for either name, and
  // the word boundaries keep a name from matching inside a longer one.
  const QRegularExpression arm(
      QStringLiteral("\\n\\s*([a-z |]*\\b%1\\b[a-z |]*)\\) options=\"([^\"]*)\"").arg(command));
  const QRegularExpressionMatch m = arm.match(script);
  QSet<QString> offers;
  // A command without a branch offers nothing, which then differs from its options in the table.
  if (!m.hasMatch()) return offers;
  for (const QString& word : m.captured(2).split(u' ', Qt::SkipEmptyParts)) {
    // With common="--help --json", the options "$common --slot" expand to --help, --json and
    // --slot. An unknown variable expands to nothing, so its options show up as missing.
    const QString expanded = word.startsWith(u'$') ? variables.value(word.mid(1)) : word;
    for (const QString& name : expanded.split(u' ', Qt::SkipEmptyParts)) offers.insert(name);
  }
  return offers;
}

TEST(CliHelpTest, CompletionOffersEachCommandsOptionsFromTheTable) {
  const QString script =
      QString::fromUtf8(SourceFile(QStringLiteral("packaging/completion/sonvelle-cli")));
  ASSERT_FALSE(script.isEmpty());
  for (const CommandDescriptor* descriptor : CliCommands()) {
    const CommandDescriptor& command = *descriptor;
    const QString name = QString::fromLatin1(descriptor->name);
    QSet<QString> fromTable;
    for (const QString& option : CompletionWords(command).split(u' ')) fromTable.insert(option);
    // The sets must be equal, so an option the script lacks fails as does one the table does not
    // have.
    EXPECT_EQ(CompletionOffers(script, name), fromTable) << name.toStdString();
  }
}

}  // namespace
