// SPDX-License-Identifier: MIT
// The port is picked free and handed to the proxy; another process may take it
// in between, so a start that does not come up is tried again on a new port.
#include "tests/support/TinyProxy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/RawPeer.h"

// Runs tinyproxy as a child process for a test. Start makes a private folder and then tries up to
// three times to pick a port, write the configuration, spawn the child and poll until the port
// accepts. The process id is the state that start and stop share: above zero it names a child that
// still has to be reaped. The destructor stops the child before it removes the folder, because the
// child logs there.
extern char** environ;

namespace sonvelle::test {

namespace {
constexpr int kAttempts = 3;
constexpr auto kStartLimit = std::chrono::seconds(5);
}  // namespace

TinyProxy::~TinyProxy() {
  Stop();
  if (!folder_.empty()) {
    // With an error_code the removal reports failure instead of throwing, which would end the
    // process from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string TinyProxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TinyProxy::Log() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TinyProxy::Start(std::string* error) {
  std::string base = std::filesystem::temp_directory_path().string() + "/sonvelle-proxy-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so base holds the real folder name afterwards.
  if (mkdtemp(base.data()) == nullptr) {
    *error = "cannot make a temporary folder";
    return false;
  }
  folder_ = base;
  logPath_ = folder_ + "/tinyproxy.log";
  for (int attempt = 0; attempt < kAttempts; ++attempt)
    if (StartOnce(error)) return true;
  return false;
}

bool TinyProxy::StartOnce(std::string* error) {
  port_ = FreeLoopbackPort();
  if (port_ == 0) {
    *error = "no free port";
    return false;
  }
  const std::string config = folder_ + "/tinyproxy.conf";
  {
    // The stream lives only in this block, so the configuration is flushed and closed before the
    // proxy reads it.
    std::ofstream out(config);
    out << "Port " << port_ << "\n"
        << "Listen 127.0.0.1\n"
        << "Timeout 30\n"
        << "MaxClients 20\n"
        << "Allow 127.0.0.1\n"
        << "LogFile \"" << logPath_ << "\"\n"
        << "LogLevel Info\n"
        << "DisableViaHeader Yes\n";
    if (!out) {
      *error = "cannot write " + config;
      return false;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // With -d tinyproxy stays in the foreground, so pid_ is the proxy itself and waitpid and kill
  // reach it.
  char arg0[] = "tinyproxy", arg1[] = "-d", arg2[] = "-c";
  std::string configArg = config;
  char* argv[] = {arg0, arg1, arg2, configArg.data(), nullptr};
  const int spawned = posix_spawnp(&pid_, "tinyproxy", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // The id is not defined after a failed spawn; -1 keeps Stop from signalling some other
    // process.
    pid_ = -1;
    *error = "cannot start tinyproxy (is it installed?)";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG gives 0 while the child runs. Its own id means it has ended and is now reaped, so
    // pid_ is cleared before the number can be reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "tinyproxy ended at start; log: " + Log();
      return false;
    }
    if (PortAccepts(port_)) {
      // Someone else on that port answers too; make sure the proxy is still there.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        *error = "tinyproxy could not keep its port";
        return false;
      }
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  *error = "tinyproxy did not open its port in time";
  return false;
}

void TinyProxy::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // After three seconds of ignoring SIGTERM the child is killed; the blocking wait then reaps
      // it.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

}  // namespace sonvelle::test
