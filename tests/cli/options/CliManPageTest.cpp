// SPDX-License-Identifier: MIT
// The manual page against the command list and the descriptors' options: it shows every
// command in its synopsis and its commands, every option and sub-command, the examples of
// every command, and no option that does not exist.
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "tests/cli/options/Captured.h"
#include "tests/cli/options/ProbeCommand.h"

namespace cli_man_page_test {
namespace {

// The page's source with roff's escaped dashes made plain, by section (".SH NAME").
QMap<QString, QString> Sections() {
  QString page = QString::fromUtf8(SourceText(QStringLiteral("packaging/man/sonvelle-cli.1.in")));
  page.replace(QLatin1String("\\-"), QLatin1String("-"));
  page.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));  // font changes
  QMap<QString, QString> sections;
  QString name;
  for (const QString& line : page.split(u'\n')) {
    if (line.startsWith(QLatin1String(".SH "))) {
      name = line.mid(4).remove(u'"');
      continue;
    }
    sections[name] += line + u'\n';
  }
  return sections;
}

// A command's entries in COMMANDS: each from a ".TP/.B NAME" that is no nested item
// (within .RS and .RE) to the next one.
QString Entry(const QString& commands, const char* name) {
  QStringList names;
  for (const CommandDescriptor* c : CliCommands()) names.append(QLatin1String(c->name));
  const QRegularExpression lead(QStringLiteral("^\\.TP\\n\\.B (%1)\\b").arg(names.join(u'|')),
                                QRegularExpression::MultilineOption);
  QList<qsizetype> starts;
  QStringList owners;
  for (auto it = lead.globalMatch(commands); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString before = commands.left(m.capturedStart());
    if (before.count(QLatin1String("\n.RS")) != before.count(QLatin1String("\n.RE"))) continue;
    starts.append(m.capturedStart());
    owners.append(m.captured(1));
  }
  starts.append(commands.size());
  QString entry;
  for (qsizetype i = 0; i < owners.size(); ++i)
    if (owners[i] == QLatin1String(name))
      entry += commands.mid(starts[i], starts[i + 1] - starts[i]);
  return entry;
}

QSet<QString> OptionsNamed(const QString& text) {
  QSet<QString> options;
  const QRegularExpression option(
      QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*|-[a-zA-Z])(?![\\w-])"));
  for (auto it = option.globalMatch(text); it.hasNext();) options.insert(it.next().captured(1));
  return options;
}

// What the page lacks of each command of the list: its synopsis line, its entry in COMMANDS,
// a sub-command in that entry, an example in EXAMPLES.
QStringList Missing(const QMap<QString, QString>& sections, CommandList commands) {
  QStringList missing;
  for (const CommandDescriptor* c : commands) {
    const QString name = QLatin1String(c->name);
    if (!sections[QStringLiteral("SYNOPSIS")].contains(
            QRegularExpression(QStringLiteral("sonvelle-cli %1\\b").arg(name))))
      missing.append(name + QStringLiteral(": synopsis"));
    const QString entry = Entry(sections[QStringLiteral("COMMANDS")], c->name);
    if (entry.isEmpty()) missing.append(name + QStringLiteral(": entry in COMMANDS"));
    for (const char* sub : c->subcommands)
      if (!entry.contains(QRegularExpression(QStringLiteral("^\\.B[IR]? %1\\b").arg(sub),
                                             QRegularExpression::MultilineOption)))
        missing.append(name + QStringLiteral(": sub-command ") + QLatin1String(sub));
    for (const char* example : c->examples)
      if (!sections[QStringLiteral("EXAMPLES")].split(u'\n').contains(QString::fromUtf8(example)))
        missing.append(name + QStringLiteral(": example ") + QString::fromUtf8(example));
  }
  return missing;
}

TEST(CliManPageTest, EveryCommandHasItsSynopsisEntrySubcommandsAndExamples) {
  const QMap<QString, QString> sections = Sections();
  ASSERT_TRUE(sections.contains(QStringLiteral("COMMANDS")));
  EXPECT_EQ(Missing(sections, CliCommands()).join(u'\n').toStdString(), "");
  // A command added to the list without its part of the page is caught by its descriptor.
  EXPECT_EQ(
      Missing(sections, CommandsWithProbe()),
      (QStringList{QStringLiteral("probe: synopsis"), QStringLiteral("probe: entry in COMMANDS"),
                   QStringLiteral("probe: example sonvelle-cli probe --echo hello")}));
}

TEST(CliManPageTest, ThePageNamesEveryOptionAndNoOther) {
  QSet<QString> existing{QStringLiteral("--help"), QStringLiteral("-h"),
                         QStringLiteral("--version"), QStringLiteral("--completion")};
  for (const CommandDescriptor* c : CliCommands()) {
    for (const OptionGroup group : c->options)
      for (const OptionRow& row : group) {
        existing.insert(QString::fromLatin1(row.name));
        if (row.alias != nullptr) existing.insert(QString::fromLatin1(row.alias));
      }
  }
  QString page;
  for (const QString& text : Sections()) page += text;
  const QSet<QString> named = OptionsNamed(page);
  for (const QString& option : existing)
    EXPECT_TRUE(named.contains(option)) << option.toStdString() << " is not in the page";
  for (const QString& option : named)
    EXPECT_TRUE(existing.contains(option))
        << option.toStdString() << " is in the page, but no command takes it";
}

// An option that one command alone takes is explained in that command's entry.
TEST(CliManPageTest, AnOptionOfOneCommandIsInThatCommandsEntry) {
  const QMap<QString, QString> sections = Sections();
  QMap<QString, QSet<QString>> takers;
  for (const CommandDescriptor* c : CliCommands())
    for (const QString& name : CompletionWords(*c).split(u' '))
      takers[name].insert(QLatin1String(c->name));
  for (const CommandDescriptor* c : CliCommands()) {
    const QSet<QString> named = OptionsNamed(Entry(sections[QStringLiteral("COMMANDS")], c->name));
    for (const QString& name : CompletionWords(*c).split(u' ')) {
      if (takers[name].size() != 1 || name == QLatin1String("--help")) continue;
      EXPECT_TRUE(named.contains(name)) << c->name << ": " << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace cli_man_page_test
