// SPDX-License-Identifier: MIT
#include "tests/support/CamSimProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <QJsonDocument>

// Runs the camera simulator as a child process for tests and talks to it over plain HTTP. The
// constructor builds the child's environment, spawns the program with stdout on a pipe and stderr
// in a temporary file, and reads lines until "ready". The cameras parsed on the way give Fetch and
// Status their hosts and ports. Stop reaps the child and keeps its exit status, so the destructor
// may call it again. StartMovedCamera runs two such processes in turn, with the first one's ports
// held while the second starts.
extern char** environ;

namespace sonvelle::test {
namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point end) {
  // A passed deadline gives 0, never a negative number, because poll takes a negative timeout as
  // "wait forever".
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// "listening HOST:PORT [rtsp=URL] name=NAME mac=MAC storage=DIR"; the name may hold spaces.
bool ParseListening(const std::string& line, CamSimCamera* camera) {
  const std::string prefix = "listening ";
  if (line.rfind(prefix, 0) != 0) return false;
  // If nothing follows the endpoint this is npos, and substr then simply takes the rest of the
  // line.
  const size_t space = line.find(' ', prefix.size());
  const std::string endpoint = line.substr(prefix.size(), space - prefix.size());
  const size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return false;
  camera->host = endpoint.substr(0, colon);
  camera->port = static_cast<uint16_t>(std::atoi(endpoint.c_str() + colon + 1));
  const size_t name = line.find(" name=");
  const size_t mac = line.find(" mac=");
  const size_t storage = line.find(" storage=");
  if (name != std::string::npos && mac != std::string::npos && mac > name) {
    // The name runs up to " mac=" rather than to the next blank: "name=Front door mac=AA" gives
    // "Front door". The 6 is the length of " name=".
    camera->name = line.substr(name + 6, mac - name - 6);
    const size_t macEnd = storage == std::string::npos ? line.size() : storage;
    camera->mac = line.substr(mac + 5, macEnd - mac - 5);
  }
  if (storage != std::string::npos) camera->storage = line.substr(storage + 9);
  // With --rtsp, " rtsp=URL" follows the HTTP address.
  if (const size_t rtsp = line.find(" rtsp="); rtsp != std::string::npos && rtsp < name)
    camera->rtsp = line.substr(rtsp + 6, line.find(' ', rtsp + 6) - rtsp - 6);
  // atoi gives 0 for text that is no number, so such a line is refused. The camera may be partly
  // filled by then, and the caller drops it.
  return camera->port != 0;
}

}  // namespace

std::string BinPath(const std::string& program) {
  if (const char* dir = std::getenv("SONVELLE_BIN_DIR"); dir != nullptr && *dir != '\0')
    return std::string(dir) + "/" + program;
  // Test programs are built into the same bin folder as the programs they drive.
  char self[4096] = {};
  // readlink adds no terminator, so the string is built from the returned length. If it fails, the
  // "x" in the fallback path is cut off like a program name, which leaves build/bin.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("build/bin/x");
  return dir.substr(0, dir.rfind('/')) + "/" + program;
}

HttpReply HttpExchange(const std::string& host, uint16_t port, const std::string& method,
                       const std::string& target, const std::string& body,
                       const std::string& extraHeaders, int timeoutMs) {
  HttpReply reply;
  // Fixed once, before connecting, so each poll waits just for the time left and a server that
  // trickles bytes cannot stretch the limit.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (fd < 0 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return reply;
  }
  std::string request = method + " " + target + " HTTP/1.0\r\nHost: " + host + ":" +
                        std::to_string(port) + "\r\n" + extraHeaders;
  // A caller that passes its own Content-Length keeps it, even a wrong one. Lines in extraHeaders
  // must end in CRLF themselves, as nothing is put between them and what follows.
  if (!body.empty() && extraHeaders.find("Content-Length:") == std::string::npos)
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  bool ok = true;
  for (size_t sent = 0; ok && sent < request.size();) {
    // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a closed connection into
    // an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      ok = false;
    else
      sent += static_cast<size_t>(n);
  }
  std::string received;
  char buffer[16384];
  while (ok) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, RemainingMs(end)) <= 0) {
      ok = false;  // stalled past the limit: no answer
      break;
    }
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // With HTTP/1.0 the server closing the connection marks the end of the answer, so 0 is a
    // normal finish and a negative count is a failure.
    if (n < 0) ok = false;
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const size_t headEnd = received.find("\r\n\r\n");
  if (!ok || headEnd == std::string::npos || received.rfind("HTTP/", 0) != 0) return reply;
  reply.head = received.substr(0, headEnd);
  reply.body = received.substr(headEnd + 4);
  const size_t space = reply.head.find(' ');
  // "HTTP/1.0 200 OK" gives 200: atoi starts after the first blank and stops at the next.
  reply.status = space == std::string::npos ? 0 : std::atoi(reply.head.c_str() + space + 1);
  return reply;
}

CamSimProcess::CamSimProcess(std::vector<std::string> flags, std::vector<std::string> env,
                             int startTimeoutMs) {
  bool portGiven = false;
  for (const std::string& entry : env)
    if (entry.rfind("SONVELLE_DISCOVERY_PORT=", 0) == 0) {
      portGiven = true;
      // 24 is the length of "SONVELLE_DISCOVERY_PORT=", so the number starts there.
      m_discoveryPort = static_cast<uint16_t>(std::atoi(entry.c_str() + 24));
    }
  if (!portGiven) {
    m_discoveryPort = FreeUdpPort();
    env.push_back("SONVELLE_DISCOVERY_PORT=" + std::to_string(m_discoveryPort));
  }
  // The child's environment: ours, with the given entries replacing same-named ones.
  std::vector<std::string> childEnv;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // Comparing with the "=" included keeps a variable from being replaced by one whose name
    // merely begins the same way.
    for (const std::string& mine : env) replaced = replaced || mine.rfind(name + "=", 0) == 0;
    if (!replaced) childEnv.push_back(text);
  }
  childEnv.insert(childEnv.end(), env.begin(), env.end());

  const std::string program = BinPath("sonvelle-camsim");
  // argv and envp hold pointers into program, flags and childEnv, so those must stay unchanged
  // until the spawn. Both lists end with a null pointer, as exec requires.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& flag : flags) argv.push_back(flag.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : childEnv) envp.push_back(entry.data());
  envp.push_back(nullptr);

  char stderrPath[] = "/tmp/camsim-stderr-XXXXXX";
  // mkstemp writes the chosen name into the array. With a file instead of a pipe, the child cannot
  // block on unread messages, and Stderr() can read them after it has ended.
  const int stderrFd = mkstemp(stderrPath);
  int out[2] = {-1, -1};
  if (stderrFd < 0 || pipe2(out, O_CLOEXEC) != 0) {
    m_error = "cannot make the pipes for the simulator";
    if (stderrFd >= 0) close(stderrFd);
    return;
  }
  m_stderrPath = stderrPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends are close-on-exec, but the copies made by dup2 are not, so the child keeps its
  // stdout and nothing else of the pipe.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  const int spawned =
      posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end open, reading would never report the end of the stream
  // after the child died.
  close(out[1]);
  close(stderrFd);
  m_stdout = out[0];
  if (spawned != 0) {
    // The pid is not reliable after a failed spawn, and -1 makes Stop return without signalling.
    m_pid = -1;
    m_error = "cannot start " + program + ": " + std::strerror(spawned);
    return;
  }
  m_started = ReadStartLines(startTimeoutMs);
}

CamSimProcess::~CamSimProcess() {
  Stop();
  if (m_stdout >= 0) close(m_stdout);
  if (!m_stderrPath.empty()) unlink(m_stderrPath.c_str());
}

bool CamSimProcess::ReadStartLines(int timeoutMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string pending;
  char buffer[4096];
  for (;;) {
    size_t eol;
    // One read can bring several lines or half of one. Whole lines are used up before the next
    // poll, and an unfinished one waits in pending.
    while ((eol = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (line == "ready") return true;
      CamSimCamera camera;
      if (ParseListening(line, &camera)) m_cameras.push_back(camera);
    }
    pollfd wait{m_stdout, POLLIN, 0};
    if (poll(&wait, 1, RemainingMs(end)) <= 0) {
      m_error = "the simulator did not report ready in time";
      return false;
    }
    const ssize_t n = read(m_stdout, buffer, sizeof buffer);
    if (n <= 0) {
      m_error = "the simulator ended before it was ready";
      return false;
    }
    pending.append(buffer, static_cast<size_t>(n));
  }
}

std::string CamSimProcess::Stderr() const {
  std::ifstream file(m_stderrPath);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string CamSimProcess::Error() const { return m_error + "; stderr: " + Stderr(); }

HttpReply CamSimProcess::Fetch(const std::string& method, const std::string& target, size_t index,
                               const std::string& body, const std::string& extraHeaders) const {
  if (index >= m_cameras.size()) return {};
  return HttpExchange(Host(index), Port(index), method, target, body, extraHeaders);
}

QJsonObject CamSimProcess::Status(size_t index) const {
  const HttpReply reply = Fetch("GET", "/status", index);
  // A failed request, another status code and a body that is not a JSON object all come back as an
  // empty object.
  if (reply.status != 200) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
}

int CamSimProcess::Stop() {
  // With no running child this returns the stored status, so a repeated call does no harm.
  if (m_pid <= 0) return m_exitStatus;
  kill(m_pid, SIGTERM);
  int status = 0;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
  pid_t done = 0;
  // WNOHANG returns 0 while the child still runs. It is asked every 5 ms for up to 5 seconds, and
  // after that SIGKILL, which cannot be caught, makes the blocking wait safe to use.
  while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    kill(m_pid, SIGKILL);
    done = waitpid(m_pid, &status, 0);
  }
  // Once reaped, the pid may be given to another process, so it must not be signalled again.
  m_pid = -1;
  // Death by a signal follows the shell's convention: SIGTERM, 15, gives 143.
  if (done < 0)
    m_exitStatus = -1;
  else if (WIFEXITED(status))
    m_exitStatus = WEXITSTATUS(status);
  else
    m_exitStatus = 128 + WTERMSIG(status);
  return m_exitStatus;
}

bool CamSimProcess::StopAndHoldPorts() {
  // The child must be gone first, since its listening ports cannot be taken while it has them.
  Stop();
  bool held = true;
  for (const CamSimCamera& camera : m_cameras) {
    m_heldPorts.push_back(std::make_unique<TcpPortHold>(camera.port));
    held = held && m_heldPorts.back()->Held();
  }
  return held;
}

MovedCamera StartMovedCamera(const std::vector<std::string>& flags,
                             const std::vector<std::string>& env,
                             const std::function<bool()>& save) {
  // Failures are reported with ADD_FAILURE, as ASSERT macros need a void function. The caller gets
  // the result back with camera not set.
  MovedCamera moved;
  // Should a server beside take the first port before it is held, the move is made again.
  for (int attempt = 0; attempt < 5 && !moved.gone; ++attempt) {
    auto before = std::make_unique<CamSimProcess>(flags, env);
    if (!before->Started()) {
      ADD_FAILURE() << before->Error();
      return moved;
    }
    if (!save()) {
      ADD_FAILURE() << "the camera at its first port was not saved";
      return moved;
    }
    // If a port was lost, before is destroyed at the end of this turn, which releases the holds it
    // did get, and the next turn starts and saves afresh.
    if (before->StopAndHoldPorts()) moved.gone = std::move(before);
  }
  if (!moved.gone) {
    ADD_FAILURE() << "the camera's first port was taken by another server each time";
    return moved;
  }
  // moved.gone still holds the first ports, so the same flags cannot bring the camera up on them
  // again.
  auto after = std::make_unique<CamSimProcess>(flags, env);
  if (!after->Started()) {
    ADD_FAILURE() << after->Error();
    return moved;
  }
  moved.camera = std::move(after);
  return moved;
}

}  // namespace sonvelle::test
