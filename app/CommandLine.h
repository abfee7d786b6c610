// SPDX-License-Identifier: MIT
#pragma once
// The options the desktop program answers itself, before any window or display is needed,
// and the check that everything else on the command line is an option of the toolkit.
#include <optional>
#include <string>

// --version or --help anywhere on the command line: prints, and gives the exit status.
// Anything else (the toolkit's own options among it) is left to the application.
std::optional<int> RunInfoOption(int argc, char** argv);

// What the toolkit's options on a command line ask for, as far as start-up cares.
struct ToolkitRequest {
  std::string platform;  // the value of -platform; empty when it is not given
  bool display = false;  // -display names an X display
};

// Reads the command line as a list of the toolkit's options. Anything else is a usage error:
// the message naming it, without the program's name, goes to *problem.
std::optional<ToolkitRequest> ReadToolkitOptions(int argc, char** argv, std::string* problem);

// Prints PROBLEM and the usage line on stderr; gives the exit status of a usage error.
int ReportUsageError(const std::string& problem);
