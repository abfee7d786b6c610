// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "res/ProgramVersion.h"

namespace {

// Answers the informational options with plain stdio. RunInfoOption scans the arguments, prints
// for the first match and returns 0, which main passes on as the exit status before it builds the
// application.
void PrintHelp(std::FILE* out) {
  std::fprintf(
      out,
      "usage: sonvelle [--version] [--help]\n"
      "Finds network cameras with SD card and loudspeaker on the local network, logs in,\n"
      "uploads MP3 files into their five music slots and plays them, in a window.\n"
      "Options of the Qt toolkit (e.g. -platform NAME) are accepted too.\n\n"
      "  --version  print the version and exit\n"
      "  --help     this text\n\n"
      "environment:\n"
      "  SONVELLE_DISCOVERY_PORT   UDP port of the search (default 41174)\n"
      "  SONVELLE_DISCOVERY_ADDRS  comma-separated IPv4 addresses to probe, not the broadcasts\n"
      "  SONVELLE_REGISTRY_FILE    settings file, not ~/.config/sonvelle/registry\n");
}

}  // namespace

std::optional<int> RunInfoOption(int argc, char** argv) {
  // Index 0 is the program's own name. The first match returns, so "--help --version" prints only
  // the help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      res::PrintProgramVersion(stdout, "sonvelle");
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp(stdout);
      return 0;
    }
  }
  // Empty rather than 0, which is a real exit status: main tests the optional, not the number.
  return std::nullopt;
}
