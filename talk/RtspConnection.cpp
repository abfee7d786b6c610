// SPDX-License-Identifier: MIT
#include "talk/RtspConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace talk {

namespace {

// Frames are bounded by their audio span; this bounds everything, requests included.
constexpr size_t kMaxQueuedBytes = 1024 * 1024;
// A small kernel buffer on our side, so a camera that stops reading shows as a stall in
// seconds instead of after megabytes.
constexpr int kSendBufferBytes = 32 * 1024;
// The longest single wait while connecting, so a cancel is noticed within about this time.
constexpr int kPollSliceMs = 50;

// Gives an empty text for a family other than IPv4 and IPv6.
std::string NumericAddress(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
              sizeof text);
  }
  return text;
}

// One address tried until the deadline: 1 connected, 0 refused or failed, -1 time or cancel.
int ConnectOne(const addrinfo* ai, int64_t deadline, const std::atomic<bool>* cancel, int* fdOut,
               int* error) {
  const int fd =
      socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) {
    *error = errno;
    return 0;
  }
  const int one = 1;
  // Small requests and audio frames go out at once instead of waiting for earlier data to be
  // acknowledged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
    *fdOut = fd;
    return 1;
  }
  // On a non-blocking socket EINPROGRESS is the normal start of a connection. Another error ends
  // this address only: the 0 lets Connect try the next one.
  if (errno != EINPROGRESS) {
    *error = errno;
    close(fd);
    return 0;
  }
  while (true) {
    if (cancel != nullptr && cancel->load()) break;
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kPollSliceMs)));
    if (ready > 0) {
      int soError = 0;
      socklen_t length = sizeof soError;
      // Poll reports the socket ready when the attempt has ended either way; SO_ERROR tells
      // whether it succeeded or why it failed.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
      if (soError == 0) {
        *fdOut = fd;
        return 1;
      }
      *error = soError;
      close(fd);
      return 0;
    }
  }
  // The attempt is given up half-way, and the -1 also stops Connect from trying further addresses.
  close(fd);
  return -1;
}

}  // namespace

// Whole seconds show no decimals; others are rounded to one, so 1960 ms gives "2.0".
std::string SecondsText(int32_t ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms / 1000.0);
  return text;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RtspConnection::~RtspConnection() { Close(); }

bool RtspConnection::Connect(const std::string& host, uint16_t port, int32_t limitMs,
                             const std::atomic<bool>* cancel, std::string* why) {
  // Taken before the name lookup, so the time that takes counts too. All addresses share this one
  // deadline.
  const int64_t deadline = NowMs() + limitMs;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (resolved != 0) {
    *why = "cannot resolve " + host + ": " + gai_strerror(resolved);
    return false;
  }
  int error = ECONNREFUSED;
  int outcome = 0;
  // Only a 0 moves on to the next address, so when all fail the message tells the last address's
  // error.
  for (const addrinfo* ai = list; ai != nullptr && outcome == 0; ai = ai->ai_next) {
    outcome = ConnectOne(ai, deadline, cancel, &m_fd, &error);
  }
  freeaddrinfo(list);
  if (outcome == 1) {
    m_lastProgressMs = NowMs();
    return true;
  }
  // An outcome of -1 stands for both a cancel and a timeout, so the flag is looked at before the
  // outcome.
  if (cancel != nullptr && cancel->load()) {
    *why = "cancelled";
  } else if (outcome < 0) {
    *why = "not reached in " + SecondsText(limitMs) + " s";
  } else if (error == ECONNREFUSED) {
    *why = "connection refused";
  } else {
    *why = std::string("cannot connect: ") + std::strerror(error);
  }
  return false;
}

std::string RtspConnection::LocalAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  return NumericAddress(address);
}

std::string RtspConnection::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  return NumericAddress(address);
}

void RtspConnection::Push(Entry entry) {
  // The stall clock restarts when the queue begins to fill; otherwise a quiet spell with nothing
  // to send would count as a stall.
  if (m_queue.empty()) m_lastProgressMs = NowMs();
  m_queuedBytes += entry.bytes.size();
  m_queue.push_back(std::move(entry));
}

void RtspConnection::QueueRequest(std::string bytes) { Push({std::move(bytes), 0, false, 0}); }

// Makes room before adding: frames behind the new one by more than the span go, and more of them
// while the byte limit would be passed. Requests are skipped, and so is a frame already partly
// sent, since the camera would take the bytes after the gap for the rest of that frame.
void RtspConnection::QueueFrame(std::string bytes, uint32_t rtpTime, uint32_t spanTicks) {
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    // The signed difference holds across the timestamp's wrap: a queued time of 4294967196 and a
    // new one of 100 are 200 ticks apart, so with a span of 8000 the frame is not old.
    const bool old = static_cast<int32_t>(rtpTime - it->rtpTime) > static_cast<int32_t>(spanTicks);
    const bool full = m_queuedBytes + bytes.size() > kMaxQueuedBytes;
    if (it->frame && it->sent == 0 && (old || full)) {
      // The whole size is taken off because nothing of this frame was sent. The lower count feeds
      // the next check of the limit, so dropping for space ends as soon as the new frame fits.
      m_queuedBytes -= it->bytes.size();
      it = m_queue.erase(it);
      ++m_dropped;
    } else if (!old && !full) {
      break;
    } else {
      ++it;
    }
  }
  // What remains may not be droppable, so the new frame itself is given up and counted.
  if (m_queuedBytes + bytes.size() > kMaxQueuedBytes) {
    ++m_dropped;
    return;
  }
  Push({std::move(bytes), 0, true, rtpTime});
}

bool RtspConnection::Flush(std::string* why) {
  if (m_fd < 0) {
    *why = "the connection is closed";
    return false;
  }
  while (!m_queue.empty()) {
    Entry& front = m_queue.front();
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the process.
    const ssize_t n = send(m_fd, front.bytes.data() + front.sent, front.bytes.size() - front.sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      // A full socket is not a failure. The rest stays queued for the next Flush, and Wait tells
      // when there is room.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
      *why = std::string("the connection broke: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    m_lastProgressMs = NowMs();
    // A partial write keeps its place: when 300 of 1000 bytes were taken, the next send starts at
    // byte 300 with 700 left. The queued total counts unsent bytes only.
    front.sent += static_cast<size_t>(n);
    m_queuedBytes -= static_cast<size_t>(n);
    if (front.sent == front.bytes.size()) {
      m_queue.pop_front();
    }
  }
  return true;
}

bool RtspConnection::Receive(RtspReader* reader, std::string* why) {
  if (m_fd < 0) {
    *why = "the connection is closed";
    return false;
  }
  char buffer[16 * 1024];
  // Bounded per call, so a camera flooding its side cannot keep the caller here.
  for (int round = 0; round < 16; ++round) {
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      reader->Feed(buffer, static_cast<size_t>(n));
      continue;
    }
    // Bytes read in earlier rounds are already in the reader, so the caller can still take
    // messages from it after this false.
    if (n == 0) {
      *why = "the camera closed the connection";
      return false;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
    *why = std::string("the connection broke: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void RtspConnection::Wait(int ms) const {
  if (m_fd < 0) return;
  // Room to write is asked for only with bytes queued. An idle socket nearly always has room, so
  // poll would return at once and the caller's loop would spin.
  pollfd p{m_fd, static_cast<short>(POLLIN | (m_queue.empty() ? 0 : POLLOUT)), 0};
  // A negative time would make poll wait without end, so it becomes 0.
  poll(&p, 1, std::max(0, ms));
}

// May be called again, as the destructor does after an explicit Close. Unsent bytes are discarded,
// not flushed.
void RtspConnection::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_queue.clear();
  m_queuedBytes = 0;
}

}  // namespace talk
