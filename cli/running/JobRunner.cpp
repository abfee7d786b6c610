// SPDX-License-Identifier: MIT
#include "cli/running/JobRunner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// Runs a job's commands one after another as child processes and folds their statuses into one
// result. RunJob installs the signal handlers for its whole length, runs the steps until one fails
// or a signal comes, then runs the closing commands. Handler and runner share two globals: the
// running child's pid, and the last signal received, which is passed to that child and read before
// each step.
extern char** environ;

namespace {

constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_signal = 0;

void PassOn(int signal) {
  g_signal = signal;
  // kill with pid 0 would signal this whole process group, so between commands the signal is just
  // recorded.
  if (g_child > 0) ::kill(g_child, signal);
}

// The handlers stand while the job runs; the commands start with the default actions,
// since exec resets every caught signal.
class Forwarding {
 public:
  Forwarding() {
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &action, &m_previous[i]);
  }
  ~Forwarding() {
    for (size_t i = 0; i < std::size(kForwarded); ++i)
      ::sigaction(kForwarded[i], &m_previous[i], nullptr);
  }

 private:
  struct sigaction m_previous[std::size(kForwarded)]{};
};

// The command's exit status, 128 + its signal when one ended it, 127 when it did not start.
int RunCommand(const QStringList& words) {
  std::vector<std::string> args;
  for (const QString& word : words) args.push_back(word.toLocal8Bit().toStdString());
  std::vector<char*> argv;
  // The pointers are taken once args is complete: growing the vector could move its strings and
  // leave argv dangling.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (argv.size() < 2 || ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return 127;
  g_child = pid;
  int status = 0;
  pid_t done = 0;
  // A forwarded signal interrupts waitpid with EINTR; waiting again lets the child finish and be
  // reaped.
  while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  g_child = 0;
  if (done != pid) return 127;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

JobEnd RunJob(const schedule::JobPlan& plan,
              const std::function<void(const QStringList&)>& started) {
  const Forwarding forwarding;
  g_signal = 0;
  JobEnd end;
  for (qsizetype i = 0; i < plan.steps.size() && g_signal == 0; ++i) {
    if (started) started(plan.steps[i]);
    if (const int rc = RunCommand(plan.steps[i]); rc != 0) {
      end.exitCode = rc;
      end.failedStep = int(i);
      break;
    }
  }
  for (const QStringList& closing : plan.closing) {
    if (started) started(closing);
    if (const int rc = RunCommand(closing); rc != 0 && end.exitCode == 0) end.exitCode = rc;
  }
  end.signal = g_signal;
  return end;
}
