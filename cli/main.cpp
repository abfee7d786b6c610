// SPDX-License-Identifier: MIT
// sonvelle-cli: the camera work of the desktop program from a terminal.
#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

#include "cli/commands/Commands.h"
#include "platform/inet.h"
#include "platform/receive_timeout.h"

namespace {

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

// A command runs as the program's own: with the HTTP service set up aside when it sends
// requests, and a lease left by an upload killed earlier put back.
int StartCommand(const CommandDescriptor& command, int argc, char** argv) {
  // The set-up overlaps what comes before the first request: the options, the file, the
  // settings store and its flushes.
  std::thread prepare = command.sendsRequests ? PrepareServiceAside() : std::thread();
  platform::receive_timeout::RepairLease();
  const int rc = command.run(argc, argv);
  if (prepare.joinable()) prepare.join();
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return DispatchCommandLine(argc, argv, StartCommand); }
