// SPDX-License-Identifier: MIT
#pragma once
// Whether the window can have a display, decided before the toolkit starts: the toolkit ends
// the process with an abort when its platform finds none.
#include <optional>
#include <string>

#include "app/CommandLine.h"

// The parts of the environment that say where windows go; an empty value is an unset one.
struct DisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
};

DisplayEnvironment ThisDisplayEnvironment();

// Why no window can open, when that is certain before trying; nothing when it may.
// A platform that draws without a display (offscreen, minimal, ...) always may.
std::optional<std::string> MissingDisplay(const ToolkitRequest& request,
                                          const DisplayEnvironment& env);

// Says on stderr that the window needs a display and that the CLI does the same work without
// one; gives the exit status for it.
int ReportNoDisplay(const std::string& reason);
