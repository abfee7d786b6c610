// SPDX-License-Identifier: MIT
// sonvelle-cli: the camera work of the desktop program from a terminal.
#include <cstdio>
#include <cstring>

#include "cli/Commands.h"
#include "platform/receive_timeout.h"
#include "res/ProgramVersion.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"discover", RunDiscover, "list the cameras on the local network"},
    {"upload", RunUpload, "upload MP3 files into numbered music slots"},
    {"list", RunList, "print the camera's music list"},
    {"play", RunPlay, "play the music of one slot"},
    {"stop", RunStop, "stop playing"},
    {"targets", RunTargets, "list, add or remove the addresses every search also probes"},
};

void PrintUsage(FILE* out) {
  std::fprintf(
      out,
      "usage: sonvelle-cli COMMAND [options]   (sonvelle-cli COMMAND --help for its options)\n"
      "       sonvelle-cli --version\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    res::PrintProgramVersion(stdout, "sonvelle-cli");
    return 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) {
      // An upload killed earlier may have left its lease; any run puts the user's value back.
      platform::receive_timeout::RepairLease();
      return c.run(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr, "sonvelle-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
