// SPDX-License-Identifier: MIT
// Standard output is read while the program runs, so a long listing never blocks it on a full
// pipe; the wait polls, so the time limit holds whatever the program does.
#include "audio/SpeakerRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Runs one outside program to its end and reports how it went, with helpers that look it up, build
// its environment and hold its files. RunSpeakerProgram spawns the child, then alternates between
// emptying its output pipe, asking whether it has exited and checking the deadline. A failed
// start, a time-out or a bad exit comes back in the outcome, but an empty argument vector throws.
// ScratchFolder ties a temporary folder to a scope, so it must outlive the run and any reading of
// the files in it.
extern char** environ;

namespace audio {

namespace {

constexpr size_t kMaxOutput = 1 << 20;  // a voice listing is a few kilobytes

// The pointers lead into the strings themselves, so words must stay alive and unchanged until the
// spawn is done. The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::vector<std::string> SpeakerEnvironment(const std::string& runtimeFolder) {
  // The equals sign is part of the key, so a variable whose name merely begins the same way is
  // kept. Dropping the old entry first leaves one value, not two.
  static const std::string kKey = "PULSE_RUNTIME_PATH=";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kKey.c_str(), kKey.size()) != 0) env.emplace_back(*e);
  }
  env.push_back(kKey + runtimeFolder);
  return env;
}

bool ScratchFolder::Create(std::string* error) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir && dir[0] == '/' ? dir : "/tmp") + "/sonvelle-speech-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy. m_path is
  // set only on success, which leaves the destructor nothing to remove after a failure.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {  // mode 0700
    *error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  m_path = name.data();
  return true;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

bool ProgramOnPath(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    std::string dir =
        dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // An empty PATH entry, as in "/usr/bin::/bin", means the current directory.
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + name;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

SpeakerOutcome RunSpeakerProgram(const SpeakerRun& run) {
  SpeakerOutcome out;
  const std::string& program = run.args.at(0);
  int pipeFds[2] = {-1, -1};
  if (run.keepOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    out.error = "cannot start " + program + ": " + std::strerror(errno);
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (run.keepOutput)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = run.args;
  std::vector<std::string> env = run.env;
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end open, the pipe could never report its end.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  // posix_spawnp returns the error number itself, so errno is not consulted here.
  if (spawned != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    out.notFound = spawned == ENOENT;
    out.error = "cannot start " + program + ": " + std::strerror(spawned);
    return out;
  }
  out.started = true;

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(run.timeLimitSeconds);
  int status = 0;
  int reading = pipeFds[0];
  if (reading >= 0) ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) | O_NONBLOCK);
  // False once the pipe has ended (or failed): whatever a child it left behind still writes.
  const auto drain = [&out, &reading] {
    char block[4096];
    for (;;) {
      const ssize_t n = ::read(reading, block, sizeof block);
      if (n > 0) {
        // Past the cap the bytes are still read but dropped, so the child does not stall on a full
        // pipe. The size is tested before the append, so the last block may run over the cap by
        // less than 4096 bytes.
        if (out.output.size() < kMaxOutput) out.output.append(block, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      ::close(reading);
      reading = -1;
      return;
    }
  };
  for (;;) {
    if (reading >= 0) {
      pollfd p{reading, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) drain();
    } else {
      ::poll(nullptr, 0, 10);
    }
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      // What the child wrote between the last poll and its exit is still in the pipe. The
      // descriptor is non-blocking, so a grandchild holding the pipe open does not make this wait.
      if (reading >= 0) drain();
      break;
    }
    if (w < 0 && errno != EINTR) {
      out.error = "lost track of " + program + ": " + std::strerror(errno);
      if (reading >= 0) ::close(reading);
      return out;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      // The killed child is still reaped, or it would stay behind as a zombie.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (reading >= 0) ::close(reading);
      out.timedOut = true;
      out.error = program + " took longer than " + std::to_string(run.timeLimitSeconds) +
                  " s and was stopped";
      return out;
    }
  }
  if (reading >= 0) ::close(reading);
  if (WIFEXITED(status)) out.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

}  // namespace audio
