// SPDX-License-Identifier: MIT
#pragma once
// One descriptor per command of sonvelle-cli, kept in the command's own file beside its run
// function and its own option rows, and one list of them (CommandList.cpp) that the dispatcher,
// the help texts, the usage errors, the completions and the manual page's test all read.
#include <QString>
#include <cstdio>
#include <span>

#include "cli/options/OptionTable.h"

struct CommandDescriptor {
  const char* name;
  const char* summary;  // its line in 'sonvelle-cli --help'
  // Its usage lines, each after "sonvelle-cli "; a line that starts with a blank carries the
  // one above on.
  const char* usage;
  // Its option rows, in the order its help shows them: groups shared with other commands
  // (cli/options/SharedOptions.h) and its own.
  std::span<const OptionGroup> options;
  // The words that may follow the command (cameras list, add, ...); empty when none.
  std::span<const char* const> subcommands;
  std::span<const char* const> examples;  // whole command lines, for the manual page
  bool sendsRequests;  // reaches cameras through the HTTP service (not only the finder)
  void (*printHelp)(FILE* out);
  // Returns the exit status (0 success, 1 the camera refused or could not be reached /
  // nothing found, 2 usage); argv[0] is the command's name.
  int (*run)(int argc, char** argv);
  // Its operands are files (prepare's IN), which the completions offer; a command with
  // subcommands is offered files after the first word as well.
  bool fileOperands = false;
  // Its own texts of help placeholders, filled before the common ones.
  std::span<const HelpWord> helpWords = {};
};

// The commands a dispatcher, a help text or a completion is made from.
using CommandList = std::span<const CommandDescriptor* const>;

// The descriptors other files name; a new command needs no line here.
extern const CommandDescriptor kDiscoverCommand;
extern const CommandDescriptor kUploadCommand;
extern const CommandDescriptor kListCommand;
extern const CommandDescriptor kPlayCommand;
extern const CommandDescriptor kStopCommand;
extern const CommandDescriptor kTargetsCommand;
extern const CommandDescriptor kCamerasCommand;
extern const CommandDescriptor kPrepareCommand;
extern const CommandDescriptor kAnnounceCommand;
extern const CommandDescriptor kScheduleCommand;

// Every command, in the order 'sonvelle-cli --help' lists them.
CommandList CliCommands();
// The command of that name, or null.
const CommandDescriptor* FindCommand(const char* name, CommandList commands = CliCommands());
// "usage: sonvelle-cli LINE\n" for the first usage line and "       sonvelle-cli LINE\n" for
// the others, as every help text begins.
QString UsageLines(const CommandDescriptor& command);
// The list of commands of 'sonvelle-cli --help'.
void PrintCommandsUsage(FILE* out, CommandList commands = CliCommands());
// Runs the command that argv[1] names through start (which runs it as the program does);
// --help, --version, --completion and the usage errors of a command line that names no
// command are answered here. Returns the exit status.
int DispatchCommandLine(int argc, char** argv,
                        int (*start)(const CommandDescriptor& command, int argc, char** argv),
                        CommandList commands = CliCommands());
