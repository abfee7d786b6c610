/*
 * Runs the CLI as a child process and gathers its stdout and stderr through two pipes until both
 * close or the time is up. The child's environment and arguments are built first, since
 * posix_spawn takes arrays of pointers into strings that must stay alive and unchanged until the
 * call. The parent then polls both pipes together, so a child that fills one cannot block while
 * the other is being read. Last it reaps the child and turns the wait status into one number.
 */
#include "tests/cli_discover/CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/CamSimProcess.h"

extern char** environ;

namespace sonvelle::test {

CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutMs) {
  CliResult result;
  std::vector<std::string> childEnv;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // Names are compared with their '=', so an entry for "PATH=" does not also replace "PATHS=".
    for (const std::string& mine : env) replaced = replaced || mine.substr(0, mine.find('=') + 1) == text.substr(0, text.find('=') + 1);
    if (!replaced) childEnv.push_back(text);
  }
  childEnv.insert(childEnv.end(), env.begin(), env.end());
  const std::string program = BinPath("sonvelle-cli");
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : childEnv) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the reads below would never see end of file.
  close(out[1]);
  close(err[1]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool killed = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // POLLHUP also lands here, so remaining output is read before 0 marks the end. poll skips
      // negative descriptors.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<size_t>(n));
      else fds[i].fd = -1;
    }
  }
  close(out[0]);
  close(err[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed at the deadline gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (killed) result.err += "\n[killed: did not end in time]";
  return result;
}

}  // namespace sonvelle::test
