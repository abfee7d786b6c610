// SPDX-License-Identifier: MIT
#include "tests/support/OnvifPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/StreamCamera.h"

// Runs a Python RTSP server as a child process and follows it through the lines it prints on
// stdout. The constructor makes a private folder, starts the child with stdout on a pipe and
// stderr in a file there, and reads lines until the child reports ready. Later calls use what the
// child has produced since: the session number from further lines on the pipe, the samples from
// the WAV file in the folder. The destructor ends the child before it deletes the folder.
extern char** environ;

namespace sonvelle::test {
namespace {

// The system's interpreter: GStreamer's bindings are packages of the distribution, which an
// interpreter of one's own (pyenv, a venv) first on PATH does not see.
std::string OnvifPython() {
  // The bare name works as a fallback because posix_spawnp searches PATH for it.
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string OnvifPeerScript() {
  return std::string(SONVELLE_TEST_SOURCE_DIR) + "/tests/talk/peers/onvif_peer.py";
}

// Runs argv with stdout and stderr to `out`; the exit status, or -1.
int RunOnvifCheck(std::vector<std::string> args, const std::string& out) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn is
  // done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // A child killed by a signal also gives -1, so 0 means the program ran to its end and succeeded.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

bool OnvifPeer::Available(std::string* why) {
  char path[] = "/tmp/onvif-peer-check-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  // A missing module or typelib raises an exception: Python then exits with a nonzero status, and
  // its traceback lands in the file that is read into *why.
  const int status = RunOnvifCheck({OnvifPython(), "-c",
                                    "import gi\n"
                                    "gi.require_version('Gst', '1.0')\n"
                                    "gi.require_version('GstRtspServer', '1.0')\n"
                                    "from gi.repository import Gst, GstRtspServer\n"},
                                   path);
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  unlink(path);
  if (status == 0) return true;
  *why =
      "GStreamer's RTSP server is not there for Python (python3-gi and "
      "gir1.2-gst-rtsp-server-1.0, which scripts/setup installs): " +
      text.str();
  return false;
}

OnvifPeer::OnvifPeer(const std::string& codec, int startTimeoutMs) {
  char dir[] = "/tmp/onvif-peer-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    m_error = "cannot make a folder for the peer";
    return;
  }
  m_dir = dir;
  int out[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) {
    m_error = "cannot make a pipe for the peer";
    return;
  }
  std::vector<std::string> args = {OnvifPython(), OnvifPeerScript(), "--codec",
                                   codec,         "--wav",           m_dir + "/talk.wav"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string log = m_dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends are close-on-exec, but the copy made on descriptor 1 is not, so it survives
  // into the child as its stdout.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read reports end of file once the child is gone, rather
  // than the wait running to its timeout.
  close(out[1]);
  m_stdout = out[0];
  if (spawned != 0) {
    // The pid is unspecified after a failed spawn, and the destructor signals a pid above 0.
    m_pid = -1;
    m_error = "cannot start " + OnvifPeerScript() + ": " + std::strerror(spawned);
    return;
  }
  ReadLines(startTimeoutMs);
  if (!m_ready) {
    // Started() goes by the URL, so a peer that gave its address but never said ready must lose
    // it.
    m_url.clear();
    m_error = "the peer did not say it was ready";
  }
}

OnvifPeer::~OnvifPeer() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    // Gives the child up to 50 x 100 ms = 5 s to end by itself.
    for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // If the loop already reaped the child, waitpid gives -1 here, not 0, so no SIGKILL goes to a
    // pid that may be in use again.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
  }
  if (m_stdout >= 0) close(m_stdout);
  if (!m_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
}

void OnvifPeer::ReadLines(int timeoutMs) {
  // One deadline covers the whole call, so a peer that trickles out lines cannot extend it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t eol;
    // Takes whole lines; an unfinished one stays in m_pending until a later read completes it.
    while ((eol = m_pending.find('\n')) != std::string::npos) {
      const std::string line = m_pending.substr(0, eol);
      m_pending.erase(0, eol + 1);
      if (line.rfind("listening ", 0) == 0) m_url = line.substr(10);
      if (line == "ready") m_ready = true;
      if (line.rfind("session ", 0) == 0) m_sessions = std::atoi(line.c_str() + 8);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // Checked after parsing and before reading: once the peer is ready, a call handles just what
    // is already in m_pending.
    if (m_ready) return;
    pollfd wait{m_stdout, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(m_stdout, buffer, sizeof buffer);
    if (n <= 0) return;
    m_pending.append(buffer, static_cast<size_t>(n));
  }
}

std::string OnvifPeer::Error() const {
  std::ifstream in(m_dir + "/stderr.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return m_error + (text.str().empty() ? "" : ": " + text.str());
}

uint16_t OnvifPeer::Port() const {
  const size_t colon = m_url.rfind(':');
  return colon == std::string::npos ? 0
                                    : static_cast<uint16_t>(std::atoi(m_url.c_str() + colon + 1));
}

std::vector<int16_t> OnvifPeer::Samples() const {
  std::vector<int16_t> samples;
  if (!ReadWavSamples(m_dir + "/talk.wav", &samples, nullptr)) samples.clear();
  return samples;
}

// Drains the pipe itself, without waiting, because ReadLines does not read once the peer is ready;
// ReadLines(0) then parses what was gathered. The result is the number in the latest session line,
// not a count of lines.
int OnvifPeer::Sessions() {
  char buffer[4096];
  pollfd wait{m_stdout, POLLIN, 0};
  while (m_stdout >= 0 && poll(&wait, 1, 0) > 0) {
    const ssize_t n = read(m_stdout, buffer, sizeof buffer);
    if (n <= 0) break;
    m_pending.append(buffer, static_cast<size_t>(n));
  }
  ReadLines(0);
  return m_sessions;
}

}  // namespace sonvelle::test
