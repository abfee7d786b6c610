// SPDX-License-Identifier: MIT
// sonvelle-cli: the camera work of the desktop program from a terminal.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "cli/commands/Commands.h"
#include "platform/inet.h"
#include "platform/receive_timeout.h"
#include "res/ProgramVersion.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* summary;
  bool sendsRequests;  // through the HTTP service, not the finder
};

constexpr Command kCommands[] = {
    {"discover", RunDiscover, "list the cameras on the local network", false},
    {"upload", RunUpload, "upload MP3 files into numbered music slots", true},
    {"list", RunList, "print the camera's music list", true},
    {"play", RunPlay, "play the music of one slot", true},
    {"stop", RunStop, "stop playing", true},
    {"targets", RunTargets, "list, add or remove the addresses every search also probes", false},
    {"cameras", RunCameras, "the cameras known by name: list, add, group, import, export", false},
    {"prepare", RunPrepare, "make any sound file into a camera-ready MP3", false},
    {"announce", RunAnnounce, "speak a text, upload it into a slot and play it everywhere", true},
    {"schedule", RunSchedule, "add, list, remove or run timed sounds (systemd user timers)", false},
};

void PrintUsage(FILE* out) {
  std::fprintf(
      out,
      "usage: sonvelle-cli COMMAND [options]   (sonvelle-cli COMMAND --help for its options)\n"
      "       sonvelle-cli --version\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
}

// The HTTP service's set-up on a thread of its own, which takes no signal: the command's
// signal watch is made later and blocks them only in the threads that follow it. Without a
// thread the first request does the set-up itself.
std::thread PrepareServiceAside() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::thread prepare;
  try {
    prepare = std::thread(platform::inet::PrepareService);
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return prepare;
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
      // The set-up overlaps what comes before the first request: the options, the file, the
      // settings store and its flushes.
      std::thread prepare = c.sendsRequests ? PrepareServiceAside() : std::thread();
      // An upload killed earlier may have left its lease; any run puts the user's value back.
      platform::receive_timeout::RepairLease();
      const int rc = c.run(argc - 1, argv + 1);
      if (prepare.joinable()) prepare.join();
      return rc;
    }
  }
  std::fprintf(stderr, "sonvelle-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
