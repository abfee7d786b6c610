// SPDX-License-Identifier: MIT
// The peer serves its connections one after another on a thread of its own;
// a pipe wakes it for stopping so that no wait outlives the test.
#include "tests/support/RawPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sonvelle::test {

namespace {

// Longest wait for a request to complete before the script is played anyway.
constexpr int kRequestWaitMs = 5000;

// Port 0 makes bind pick an ephemeral port, which callers then read back with getsockname.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The announced body length of a request head, 0 when none.
size_t ContentLengthOf(const std::string& head) {
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    // The name is compared without regard to case, and strtoull skips the blank after the colon:
    // "content-length: 12" gives 12. The first such line wins, and a value that is not a number
    // gives 0.
    if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
      return static_cast<size_t>(std::strtoull(line.c_str() + 15, nullptr, 10));
    start = end + 2;
  }
  return 0;
}

}  // namespace

// Returns 0 on failure. The port is released again before returning, so another process can take
// it before the caller does.
uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// The probe is a real connection: aimed at a RawPeer, it adds an empty entry to that peer's record
// and shifts the indexes of later clients.
bool PortAccepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

RawPeer::RawPeer(PeerScript script) : script_(std::move(script)) {}

RawPeer::~RawPeer() { Stop(); }

bool RawPeer::Start() {
  // The pipe comes first because the serving thread polls it from its first round. Descriptors
  // opened before a failure stay in the members, and Stop() closes them.
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) return false;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  const int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return false;
  port_ = ntohs(address.sin_port);
  // Started last: Serve() reads the descriptors without a lock, so they must be set before the
  // thread exists and stay unchanged until it is joined.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// The order matters: set the flag, wake the thread, join it, and only then close the descriptors
// it polls. A second call finds nothing to join or close, so the destructor can follow an explicit
// Stop(). The recorded requests stay readable afterwards.
void RawPeer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (wakeFds_[1] >= 0) {
    const char byte = 0;
    // Nobody reads this byte, so the pipe stays readable and each later poll in the thread returns
    // at once, whichever wait it is in.
    [[maybe_unused]] ssize_t ignored = write(wakeFds_[1], &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool RawPeer::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

std::vector<std::string> RawPeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::string RawPeer::FirstRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.empty() ? std::string() : requests_.front();
}

// Counts accepted connections, including those that have sent nothing, because Serve() adds an
// empty record on accept.
int RawPeer::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(requests_.size());
}

bool RawPeer::WaitForConnections(int n, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return static_cast<int>(requests_.size()) >= n; });
}

bool RawPeer::WaitForClientClose(int index, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // An index that has not been accepted yet is simply waited for, within the same limit.
  return changed_.wait_for(lock, limit, [&] {
    return index < static_cast<int>(clientClosed_.size()) && clientClosed_[index];
  });
}

void RawPeer::Serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // The wake pipe is checked before the listener, so a stop wins over a client that is already
    // queued.
    if (fds[1].revents || Stopping()) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Both vectors grow under one lock, so this index names the same connection in each.
      // Handle() then blocks the loop, and further clients wait in the listen backlog.
      index = requests_.size();
      requests_.emplace_back();
      clientClosed_.push_back(false);
    }
    changed_.notify_all();
    Handle(fd, index);
    close(fd);
  }
}

bool RawPeer::ReadSome(int fd, size_t index, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  // A timeout returns true so that callers can loop in short slices and recheck their own
  // deadline. A wake-up or a poll error returns false without marking the client as closed.
  if (ready <= 0 || fds[1].revents) return ready == 0;  // a quiet spell is not an end
  char buffer[65536];
  const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count > 0)
      requests_[index].append(buffer, static_cast<size_t>(count));
    else
      clientClosed_[index] = true;
  }
  changed_.notify_all();
  return count > 0;
}

bool RawPeer::RequestComplete(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& bytes = requests_[index];
  const size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  // Adding 2 keeps the line end of the last header for the parser. With "POST / HTTP/1.0" and
  // "Content-Length: 5", the blank line is found at 34, so the request is complete at 34 + 4 + 5 =
  // 43 bytes.
  return bytes.size() >= headEnd + 4 + ContentLengthOf(bytes.substr(0, headEnd + 2));
}

bool RawPeer::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a client that hung up into an error return; a SIGPIPE would by default
    // end the whole test process. The loop is needed because send may take only part of the bytes.
    const ssize_t count = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

void RawPeer::Handle(int fd, size_t index) {
  if (script_.awaitRequest) {
    // A fixed end time, so a client that trickles bytes cannot extend the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestWaitMs);
    // A client that closes early ends the wait, but the script is still played to it.
    while (!RequestComplete(index) && !Stopping() && std::chrono::steady_clock::now() < deadline)
      if (!ReadSome(fd, index, 100)) break;
  }
  if (Stopping() || script_.closeWithoutReply) return;
  if (script_.hang) {
    // Keep recording until the client gives up or the peer stops.
    while (!Stopping() && (ReadSome(fd, index, 100))) {
    }
    return;
  }
  for (size_t i = 0; i < script_.replyChunks.size(); ++i) {
    if (i > 0 && script_.pause.count() > 0) {
      pollfd wake{wakeFds_[0], POLLIN, 0};
      // The pause is a poll on the wake pipe: a timeout means the next chunk is due, and readiness
      // means stop.
      if (poll(&wake, 1, static_cast<int>(script_.pause.count())) > 0) return;
    }
    if (!WriteAll(fd, script_.replyChunks[i])) return;
  }
  if (script_.end == PeerScript::End::Reset) {
    // A zero linger makes the close send RST instead of FIN.
    linger hard{1, 0};
    // Takes effect when Serve() closes the descriptor after this returns.
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    return;
  }
  if (script_.end == PeerScript::End::Stall) {
    // No FIN is sent here, so the client sees silence rather than an end; this lasts until it
    // hangs up or the peer stops.
    while (!Stopping() && ReadSome(fd, index, 100)) {
    }
    return;
  }
  // Let the client read to the end, then notice when it hangs up.
  shutdown(fd, SHUT_WR);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestWaitMs);
  // Closing with unread input could send a reset and cost the client the end of the reply, so
  // input is drained first. The deadline keeps a client that never closes from blocking the next
  // one.
  while (!Stopping() && std::chrono::steady_clock::now() < deadline && ReadSome(fd, index, 100)) {
  }
}

}  // namespace sonvelle::test
