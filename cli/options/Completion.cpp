// SPDX-License-Identifier: MIT
#include "cli/options/Completion.h"

#include <QStringList>
#include <cstdio>
#include <cstring>

#include "audio/SoundPrepare.h"
#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/reports/Messages.h"
#include "fleet/ShownText.h"
#include "music/MusicSlots.h"

// Turns the command descriptors into completion scripts for zsh and fish, and prints the script
// for the shell asked for. PrintCompletion picks the shell and calls CompletionScript, which
// returns the built-in text for bash or passes the descriptors to ZshScript or FishScript. Both of
// these flatten a command's rows with OptionsOf, where ValuesOf sorts what may follow an option,
// and then put that into the shell's own syntax with ZshAction or FishValues. Quoting is done
// while the text is put together, by the rules of each shell.
extern const char* const kBashCompletion;  // the packaged file, built in by cli/CMakeLists.txt

namespace {

// What may follow an option, as far as a shell can offer it.
enum class Values { None, Text, Files, Slots, SlotAndFile, Rates, Proxy };

// The placeholder decides before the id: without one, nothing follows the option. It also tells
// the two uses of --slot apart, since a placeholder that contains FILE means a slot and then a
// file, and any other a slot alone.
Values ValuesOf(const OptionRow& row) {
  if (row.value == nullptr) return Values::None;
  switch (row.id) {
    case OptionId::Slot:
      return std::strstr(row.value, "FILE") != nullptr ? Values::SlotAndFile : Values::Slots;
    case OptionId::PlayAction: return Values::Slots;
    case OptionId::Rate: return Values::Rates;
    case OptionId::Proxy: return Values::Proxy;
    case OptionId::Cameras:
    case OptionId::Retry:
    case OptionId::Output: return Values::Files;
    default: return Values::Text;
  }
}

// Commands whose operands are files (beside a subcommand's first word).
bool OperandsAreFiles(const CommandDescriptor& command) {
  return command.fileOperands || !command.subcommands.empty();
}

// One option as a menu shows it, converted and shortened once so that both script writers start
// from the same words.
struct Offered {
  QString name;   // --camera
  QString alias;  // -h, or empty
  Values values;
  QString value;  // its placeholder
  QString help;   // on one line
};

// A help text as one short line: a menu shows one line per option.
QString OneLine(QString text) {
  text.replace(u'\n', u' ');
  constexpr qsizetype kMost = 72;
  if (text.size() <= kMost) return text;
  // The search runs backward from position 72, so the cut falls on a space and the result has at
  // most 72 characters and the three dots. Without a space there, left(-1) returns the whole text.
  return text.left(text.lastIndexOf(u' ', kMost)) + QStringLiteral("...");
}

// Each option once, in the descriptor's order, described by its first row.
QList<Offered> OptionsOf(const CommandDescriptor& command) {
  QList<Offered> offered;
  QString above;
  for (const OptionGroup group : command.options)
    for (const OptionRow& row : group) {
      // A row without a help text of its own borrows the one remembered from the rows before it.
      const QString help =
          row.help != nullptr ? FillNumbers(QString::fromUtf8(row.help), command) : above;
      // The text of a kJoinAbove row is not remembered, so a row without help that follows it
      // still gets the earlier text.
      if (row.kind != OptionRow::kJoinAbove) above = help;
      // This skip has to stay below the update of above: a help-only row is no option to offer,
      // but its text may describe the rows after it.
      if (row.kind == OptionRow::kHelpOnly) continue;
      const QString name = QString::fromLatin1(row.name);
      bool known = false;
      for (const Offered& o : offered) known = known || o.name == name;
      if (known) continue;
      offered.append({name, row.alias != nullptr ? QString::fromLatin1(row.alias) : QString(),
                      ValuesOf(row), QString::fromLatin1(row.value), OneLine(help)});
    }
  return offered;
}

QString SlotWords() {
  QStringList numbers;
  for (int slot = 1; slot <= kSlotCount; ++slot) numbers.append(QString::number(slot));
  return numbers.join(u' ');
}

QString RateWords() {
  QStringList rates;
  for (const int rate : audio::kOutputRates) rates.append(QString::number(rate));
  return rates.join(u' ');
}

// zsh: inside single quotes, and inside an option's [description].
QString ZshQuoted(QString text) { return text.replace(u'\'', QStringLiteral("'\\''")); }
QString ZshDescribed(QString text) {
  // A bare ] would end the description early, so brackets get a backslash. The shell's quoting is
  // the outer layer and goes on last: it's [on] becomes it'\''s \[on\].
  return ZshQuoted(text.replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]")));
}

// What follows the option: a message naming the value, and what zsh offers for it.
QString ZshAction(Values values, QString placeholder) {
  // A colon separates the parts of an _arguments spec, so one inside a placeholder such as
  // HOST[:PORT] must be escaped.
  placeholder.replace(u':', QStringLiteral("\\:"));
  switch (values) {
    case Values::None: return QString();
    // The action is a lone space, which tells _arguments that a value is required but that there
    // are no matches to offer for it.
    case Values::Text: return QStringLiteral(":%1: ").arg(ZshQuoted(placeholder));
    case Values::Files: return QStringLiteral(":file:_files");
    case Values::Slots: return QStringLiteral(":slot:(%1)").arg(SlotWords());
    // Two message and action pairs make the option take two words, first the slot and then the
    // file.
    case Values::SlotAndFile: return QStringLiteral(":slot:(%1):file:_files").arg(SlotWords());
    case Values::Rates: return QStringLiteral(":rate:(%1)").arg(RateWords());
    case Values::Proxy: return QStringLiteral(":proxy:(env)");
  }
  return QString();
}

QString ZshScript(CommandList commands) {
  QString text = QStringLiteral(
      "#compdef sonvelle-cli\n"
      "# SPDX-License-Identifier: MIT\n"
      "# zsh completion for sonvelle-cli, made by 'sonvelle-cli --completion zsh' from its\n"
      "# commands and options.\n\n"
      "_sonvelle-cli() {\n"
      "  local -a commands\n"
      "  commands=(\n");
  // _describe takes the name up to the colon and the rest as its description.
  for (const CommandDescriptor* c : commands)
    text += QStringLiteral("    '%1:%2'\n").arg(QLatin1String(c->name), ZshQuoted(c->summary));
  // The first word is completed from the commands array. After that, shift and CURRENT-- drop the
  // program's name, so that _arguments sees the command as its starting word and counts operands
  // from the one after it.
  text += QStringLiteral(
      "  )\n"
      "  if (( CURRENT == 2 )); then\n"
      "    if [[ $PREFIX == -* ]]; then\n"
      "      compadd -- --help -h --version --completion\n"
      "    else\n"
      "      _describe -t commands 'sonvelle-cli command' commands\n"
      "    fi\n"
      "    return\n"
      "  fi\n"
      "  if [[ $words[2] == --completion ]]; then\n"
      "    (( CURRENT == 3 )) && compadd bash zsh fish\n"
      "    return\n"
      "  fi\n"
      "  local command=$words[2]\n"
      "  shift words\n"
      "  (( CURRENT-- ))\n"
      "  case $command in\n");
  for (const CommandDescriptor* c : commands) {
    // -s lets one-letter options be stacked, and -S stops offering options after a lone --, where
    // ArgReader stops reading them too.
    text += QStringLiteral("    (%1)\n      _arguments -s -S").arg(QLatin1String(c->name));
    for (const Offered& o : OptionsOf(*c)) {
      const QString action = ZshAction(o.values, o.value);
      for (const QString& name : {o.name, o.alias}) {
        if (name.isEmpty()) continue;
        // The star lets an option be offered again after it was used, as --camera may be. The
        // three texts go through a single arg call, which fills them in one pass, so a %1 inside a
        // help text would stay as it is.
        text += QStringLiteral(" \\\n        '*%1[%2]%3'").arg(name, ZshDescribed(o.help), action);
      }
    }
    if (!c->subcommands.empty()) {
      QStringList words;
      for (const char* word : c->subcommands) words.append(QLatin1String(word));
      text += QStringLiteral(" \\\n        '1:subcommand:(%1)'").arg(words.join(u' '));
    }
    // Covers the operands that no numbered spec has claimed; with subcommands, the first one
    // belongs to the '1:' spec above.
    if (OperandsAreFiles(*c)) text += QStringLiteral(" \\\n        '*:file:_files'");
    text += QStringLiteral("\n      ;;\n");
  }
  text += QStringLiteral(
      "  esac\n"
      "}\n\n"
      "_sonvelle-cli \"$@\"\n");
  return text;
}

// fish: inside single quotes.
QString FishQuoted(QString text) {
  // Backslashes are doubled first; in the other order the backslash put before a quote would be
  // doubled as well and the quote would end the string. The word it's becomes 'it\'s'.
  return u'\'' + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) +
         u'\'';
}

// -x requires a value and offers no files, while -r -F requires one and offers files in spite of
// the script's general -f. An option with a slot and a file gets just the slots here, because fish
// sees the file as a separate word; FishScript adds a line for it.
QString FishValues(Values values) {
  switch (values) {
    case Values::None: return QString();
    case Values::Text: return QStringLiteral(" -x");
    case Values::Files: return QStringLiteral(" -r -F");
    case Values::Slots:
    case Values::SlotAndFile: return QStringLiteral(" -x -a %1").arg(FishQuoted(SlotWords()));
    case Values::Rates: return QStringLiteral(" -x -a %1").arg(FishQuoted(RateWords()));
    case Values::Proxy: return QStringLiteral(" -x -a env");
  }
  return QString();
}

QString FishScript(CommandList commands) {
  // commandline -opc lists the words before the one being typed, the program's name included. A
  // count of 1 therefore means that no command is given yet, and 2 that the first word after the
  // command is being typed.
  QString text = QStringLiteral(
      "# SPDX-License-Identifier: MIT\n"
      "# fish completion for sonvelle-cli, made by 'sonvelle-cli --completion fish' from its\n"
      "# commands and options.\n\n"
      "function __sonvelle_cli_none --description 'no command is given yet'\n"
      "    test (count (commandline -opc)) -eq 1\n"
      "end\n\n"
      "function __sonvelle_cli_using --description 'the command given is argv[1]'\n"
      "    set -l words (commandline -opc)\n"
      "    test (count $words) -ge 2; and test $words[2] = $argv[1]\n"
      "end\n\n"
      "function __sonvelle_cli_first --description 'the word typed is the first after the "
      "command'\n"
      "    test (count (commandline -opc)) -eq 2\n"
      "end\n\n"
      "function __sonvelle_cli_slot_file --description 'the word typed follows --slot K'\n"
      "    set -l words (commandline -opc)\n"
      "    test (count $words) -ge 3; and test $words[-2] = --slot\n"
      "end\n\n"
      "complete -c sonvelle-cli -f\n"
      "complete -c sonvelle-cli -n __sonvelle_cli_none -l help -s h -d 'the commands'\n"
      "complete -c sonvelle-cli -n __sonvelle_cli_none -l version -d 'the version and the "
      "copyright'\n"
      "complete -c sonvelle-cli -n __sonvelle_cli_none -l completion -x -a 'bash zsh fish' -d "
      "'a completion script for the shell'\n"
      "complete -c sonvelle-cli -n '__sonvelle_cli_using --completion; and __sonvelle_cli_first' "
      "-a 'bash zsh fish'\n");
  for (const CommandDescriptor* c : commands)
    text += QStringLiteral("complete -c sonvelle-cli -n __sonvelle_cli_none -a %1 -d %2\n")
                .arg(QLatin1String(c->name), FishQuoted(c->summary));
  for (const CommandDescriptor* c : commands) {
    // The quote around the condition is left open on purpose: each use closes it, either at once
    // or after adding a further "; and ..." test.
    const QString using_ = QStringLiteral("complete -c sonvelle-cli -n '__sonvelle_cli_using %1")
                               .arg(QLatin1String(c->name));
    text += u'\n';
    for (const Offered& o : OptionsOf(*c)) {
      // fish wants bare names, so --camera is written as camera, and an alias such as -h as h.
      text += using_ + QStringLiteral("' -l %1").arg(o.name.mid(2));
      if (!o.alias.isEmpty()) text += QStringLiteral(" -s %1").arg(o.alias.mid(1));
      text += FishValues(o.values) + QStringLiteral(" -d ") + FishQuoted(o.help) + u'\n';
      // With "--slot 3" before the cursor, $words[-2] is --slot, and this line then offers files
      // for the next word.
      if (o.values == Values::SlotAndFile)
        text += using_ + QStringLiteral("; and __sonvelle_cli_slot_file' -F\n");
    }
    if (!c->subcommands.empty()) {
      QStringList words;
      for (const char* word : c->subcommands) words.append(QLatin1String(word));
      text +=
          using_ +
          QStringLiteral("; and __sonvelle_cli_first' -a %1\n").arg(FishQuoted(words.join(u' ')));
    }
    if (OperandsAreFiles(*c)) {
      // Where there are subcommands, files wait until the first word is done, so that they do not
      // mix with the subcommands' names.
      text += using_ + (c->subcommands.empty()
                            ? QStringLiteral("' -F\n")
                            : QStringLiteral("; and not __sonvelle_cli_first' -F\n"));
    }
  }
  return text;
}

}  // namespace

QString CompletionScript(CompletionShell shell, CommandList commands) {
  // The commands list has no effect on the bash text; it shapes the other two.
  switch (shell) {
    case CompletionShell::Bash: return QString::fromUtf8(kBashCompletion);
    case CompletionShell::Zsh: return ZshScript(commands);
    case CompletionShell::Fish: return FishScript(commands);
  }
  return QString();
}

int PrintCompletion(int argc, char** argv, CommandList commands) {
  // The shell comes from after the equals sign or from the next argument, and used counts the
  // arguments this takes: 1 for --completion=zsh, 2 for --completion zsh. An argument beyond that
  // number is refused below.
  const char* equals = std::strchr(argv[0], '=');
  const char* shell = equals != nullptr ? equals + 1 : argc >= 2 ? argv[1] : nullptr;
  const int used = equals != nullptr ? 1 : 2;
  const struct {
    const char* name;
    CompletionShell shell;
  } shells[] = {{"bash", CompletionShell::Bash},
                {"zsh", CompletionShell::Zsh},
                {"fish", CompletionShell::Fish}};
  if (shell == nullptr)
    return ProgramUsageError(QStringLiteral("--completion needs a shell: bash, zsh or fish"));
  if (argc > used)
    return ProgramUsageError(QStringLiteral("unexpected argument '%1'")
                                 .arg(ShownText(QString::fromLocal8Bit(argv[used]))));
  // An empty name, as in "--completion=", matches no entry and ends in the same error as an
  // unknown shell.
  for (const auto& known : shells) {
    if (std::strcmp(shell, known.name) != 0) continue;
    std::fputs(CompletionScript(known.shell, commands).toUtf8().constData(), stdout);
    return kExitOk;
  }
  return ProgramUsageError(QStringLiteral("no completion for shell '%1': bash, zsh or fish")
                               .arg(ShownText(QString::fromLocal8Bit(shell))));
}
