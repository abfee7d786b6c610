// SPDX-License-Identifier: MIT
#pragma once
// The options the desktop program answers itself, before any window or display is needed.
#include <optional>

// --version or --help anywhere on the command line: prints, and gives the exit status.
// Anything else (the toolkit's own options among it) is left to the application.
std::optional<int> RunInfoOption(int argc, char** argv);
