// SPDX-License-Identifier: MIT
#pragma once
// A command only the tests know, made as a new command is: its own descriptor with one option
// of its own and a shared group, and nothing else. Lists with and without it are given to the
// dispatcher, the help texts, the completions and the manual page's check.
#include <vector>

#include "cli/commands/Commands.h"

extern const CommandDescriptor kProbeCommand;

// The program's commands with the probe after them.
std::vector<const CommandDescriptor*> CommandsWithProbe();
