// SPDX-License-Identifier: MIT
#pragma once
// The zsh and fish completions of sonvelle-cli, made from its commands and the option table;
// 'sonvelle-cli --completion SHELL' prints them, and the packaged files are these texts.
#include <QString>

enum class CompletionShell { Bash, Zsh, Fish };

// The script for the shell; the bash one is the packaged file, written by hand for its finer
// value completion and checked against the same table by the tests.
QString CompletionScript(CompletionShell shell);
// 'sonvelle-cli --completion SHELL': argv[0] is "--completion" or "--completion=SHELL".
int PrintCompletion(int argc, char** argv);
