// SPDX-License-Identifier: MIT
#pragma once
// An option row: its name, its value's placeholder and its help text, once. A command lists
// its rows in groups (its descriptor's options): groups several commands share live in
// cli/options/SharedOptions.h, a command's own rows in its own file. Parsing, the help texts and
// the completion are made from the groups a descriptor lists.
#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "cli/options/ArgReader.h"

struct CommandDescriptor;

enum class OptionId {
  Camera,
  Slot,
  Model,
  Firmware,
  Force,
  TimeLimit,
  Proxy,
  ProxyBypass,
  BypassLocal,
  Help,
  Cameras,
  AllCameras,
  AnyModel,
  Jobs,
  Json,
  AnyVendor,  // discover --all
  Target,
  Group,  // cameras of an inventory group
  Retry,  // the failed rows of a JSON report
  Save,   // discover --save
  Name,   // cameras add --name
  Mac,    // cameras add --mac
  Csv,    // cameras export --csv
  // Sound preparation (prepare, upload --prepare, announce).
  Loudness,
  Stereo,
  Rate,
  Trim,
  Output,
  PrepareFirst,  // upload --prepare
  Voice,
  Chime,
  Repeat,
  At,  // schedule: the calendar, and what the schedule does and on which cameras
  PlayAction,
  StopAfter,
  Announce,
  Replace,
  CatchUp,       // schedule add, due: the catch-up window
  AllowUnknown,  // schedule add: references the inventory does not know yet
};

// An option that its own command alone reads may take its id from here on, in its own file,
// so that a new command's options need no line here.
constexpr OptionId OwnOptionId(int n) { return static_cast<OptionId>(1000 + n); }

// Where a help line goes and how it is laid out: the option's words at two spaces, its text
// beside them from `column` on when they fit there, else on lines of its own at `indent`.
enum class HelpSection { Options, Fleet };

struct OptionRow {
  OptionId id;
  const char* name;
  const char* alias;  // another name ("-h"), or null
  const char* value;  // the value's placeholder; null when the option takes none
  HelpSection section;
  // {NAME} stands for a number kept elsewhere (FillNumbers); a newline starts a help line.
  const char* help;
  enum Kind {
    kOption,     // parsed, and shown in help
    kHelpOnly,   // a further help line of an option parsed by another row (--proxy env)
    kJoinAbove,  // parsed; shown after the row above on its line (--model M, --firmware F)
    kAliasShown  // as kOption, with the alias in the help line's words (--help, -h)
  } kind;
};

// Rows that go together, in the order help shows them.
using OptionGroup = std::span<const OptionRow>;

// A command's own text for a placeholder of its help ({jobs-default}), filled before the
// numbers, so that it may hold their placeholders too.
struct HelpWord {
  const char* name;
  const char* text;
};

// The option the command takes by this name (or alias); null when it takes none.
const OptionRow* FindOption(const CommandDescriptor& command, const std::string& name);
// The help lines of one section for the command, numbers filled in.
QString OptionHelp(const CommandDescriptor& command, HelpSection section, int column, int indent);
// A text's {NAME} placeholders filled from the command's words and the constants they stand for.
QString FillNumbers(QString text, const CommandDescriptor& command);
// The option names the command takes, as the completion offers them, separated by spaces.
QString CompletionWords(const CommandDescriptor& command);

// Reads a command's arguments against the table: an option the command takes, with its value
// when it has one, or an operand; usage problems are said in the words every command uses.
class OptionReader {
 public:
  enum class Step { End, Option, Operand, Problem };

  OptionReader(const CommandDescriptor& command, int argc, char** argv)
      : m_command(command), m_args(argc, argv) {}

  Step Next();
  const OptionRow& Row() const { return *m_row; }
  const QString& Value() const { return m_value; }
  // The current argument as given (an operand).
  // Next refused an operand that is not UTF-8, so this is exact.
  QString Text() const;
  const QString& Problem() const { return m_problem; }
  // The argument after the current one, taken literally (an upload's FILE).
  bool Following(std::string* text) { return m_args.Following(text); }
  bool OptionsEnded() const { return m_args.OptionsEnded(); }

 private:
  const CommandDescriptor& m_command;
  ArgReader m_args;
  const OptionRow* m_row = nullptr;
  QString m_value;
  QString m_problem;
};
