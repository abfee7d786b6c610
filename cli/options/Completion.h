// SPDX-License-Identifier: MIT
#pragma once
// The zsh and fish completions of sonvelle-cli, made from its commands' descriptors and their
// option rows; 'sonvelle-cli --completion SHELL' prints them, and the packaged files are these
// texts.
#include <QString>

#include "cli/commands/Commands.h"

enum class CompletionShell { Bash, Zsh, Fish };

// The script for the shell; the bash one is the packaged file, written by hand for its finer
// value completion and checked against the same rows by the tests.
QString CompletionScript(CompletionShell shell, CommandList commands = CliCommands());
// 'sonvelle-cli --completion SHELL': argv[0] is "--completion" or "--completion=SHELL".
int PrintCompletion(int argc, char** argv, CommandList commands = CliCommands());
