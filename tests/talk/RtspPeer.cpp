// SPDX-License-Identifier: MIT
#include "tests/talk/RtspPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace sonvelle::test {

namespace {

// Reads the steady clock, so deadlines and the atMs of a record do not jump when the wall clock is
// set. Only differences between two readings mean anything.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would not end.
  for (size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  // send may take only part of the bytes, so the loop continues from what was sent. MSG_NOSIGNAL
  // turns a connection the client has closed into an error return instead of a SIGPIPE that would
  // end the test process.
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Matches the name without regard to case, and only directly behind a line break and up to its
// colon. Asking for "CSeq" therefore skips the request line and does not match "X-CSeq:".
std::string PeerRecord::Header(const char* name) const {
  const std::string wanted = std::string("\r\n") + name + ":";
  for (size_t at = raw.find("\r\n"); at != std::string::npos; at = raw.find("\r\n", at + 2)) {
    if (strncasecmp(raw.c_str() + at, wanted.c_str(), wanted.size()) != 0) continue;
    size_t begin = at + wanted.size();
    while (begin < raw.size() && raw[begin] == ' ') ++begin;
    return raw.substr(begin, raw.find("\r\n", begin) - begin);
  }
  return "";
}

std::string RtspAnswer(const std::string& status, const std::string& headers,
                       const std::string& body) {
  // Each line in `headers` must bring its own CRLF, because the next line is put right behind it.
  // Content-Length is counted here, before Answer fills in the placeholders, so placeholders
  // belong in the headers and not in the body.
  return "RTSP/1.0 " + status + "\r\nCSeq: {CSEQ}\r\n" + headers +
         (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" +
         body;
}

RtspPeer::RtspPeer(std::map<std::string, std::vector<PeerReply>> script)
    : m_script(std::move(script)) {}

RtspPeer::~RtspPeer() {
  // The order matters: the flag ends the loops in Serve, the join waits for the thread, and only
  // then is the listening socket closed, since the thread may still be polling it.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listen >= 0) close(m_listen);
}

bool RtspPeer::Start() {
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before listen, so the accepted socket has it from the start: a peer that stops
  // reading then fills up after a few kilobytes.
  if (!m_stopAfter.empty()) {
    const int small = 2048;
    setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  // The port stays 0, so the system picks a free one and getsockname reads it back. m_port is set
  // before the thread starts, which lets Answer read it without the lock.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(m_listen, 4) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
  return true;
}

std::string RtspPeer::Url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(m_port) + path;
}

void RtspPeer::Answer(int fd, const PeerRecord& record, int64_t startMs) {
  (void)startMs;
  auto found = m_script.find(record.method);
  // A method without a script still gets a plain 200 with its own CSeq, so a test scripts only the
  // answers it cares about.
  if (found == m_script.end() || found->second.empty()) {
    WriteAll(fd, "RTSP/1.0 200 OK\r\nCSeq: " + record.Header("CSeq") + "\r\n\r\n");
    return;
  }
  size_t& used = m_used[record.method];
  // The index stops at the last reply: with two replies, requests one, two and three get entries
  // 0, 1 and 1. The check above keeps size() - 1 from wrapping on an empty list.
  const PeerReply& reply = found->second[std::min(used, found->second.size() - 1)];
  ++used;
  // Waits in steps of 10 ms so that the destructor need not sit out a long delay.
  for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string bytes = reply.bytes;
  ReplaceAll(&bytes, "{CSEQ}", record.Header("CSeq"));
  ReplaceAll(&bytes, "{PORT}", std::to_string(m_port));
  if (!bytes.empty()) WriteAll(fd, bytes);
  // Only shuts the connection down. Serve owns the descriptor, sees recv return 0 and closes it
  // once.
  if (reply.closeAfter) shutdown(fd, SHUT_RDWR);
}

void RtspPeer::Serve() {
  int fd = -1;
  // Takes a single connection for the life of the peer. The 20 ms poll limit lets the loop notice
  // m_stop when no client comes.
  while (!m_stop && fd < 0) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
  }
  const int64_t start = Now();
  std::string buffer;
  bool reading = true;
  while (!m_stop && fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    // Once reading is off, the loop only sleeps and keeps the socket open, so the client's bytes
    // pile up in the socket buffers instead of meeting a closed connection.
    if (!reading || poll(&p, 1, 20) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(reading ? 0 : 20));
      continue;
    }
    char chunk[8192];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    while (reading && !buffer.empty()) {
      if (buffer[0] == '$') {
        if (buffer.size() < 4) break;
        // The length is two bytes, high byte first: 0x00 0xac is 172, so 176 bytes leave the
        // buffer with the 4-byte head. An incomplete frame stays there until the next recv.
        const size_t length =
            (static_cast<unsigned char>(buffer[2]) << 8) | static_cast<unsigned char>(buffer[3]);
        if (buffer.size() < 4 + length) break;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(buffer.substr(1, 1) + buffer.substr(4, length));
        buffer.erase(0, 4 + length);
        continue;
      }
      const size_t end = buffer.find("\r\n\r\n");
      // A request ends at its blank line. Bytes behind it are read as the next request or frame,
      // so requests are expected to carry no body.
      if (end == std::string::npos) break;
      PeerRecord record;
      record.raw = buffer.substr(0, end + 4);
      buffer.erase(0, end + 4);
      record.method = record.raw.substr(0, record.raw.find(' '));
      const size_t uriStart = record.method.size() + 1;
      record.uri = record.raw.substr(uriStart, record.raw.find(' ', uriStart) - uriStart);
      record.atMs = Now() - start;
      {
        // Recorded before the answer goes out, so a client that has its answer can already find
        // the request in Requests(). The lock is released first because Answer may sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(record);
      }
      Answer(fd, record, start);
      if (record.method == m_stopAfter) reading = false;
    }
  }
  if (fd >= 0) close(fd);
}

std::vector<PeerRecord> RtspPeer::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

std::vector<std::string> RtspPeer::Methods() const {
  std::vector<std::string> methods;
  // Requests() returns a copy made under the lock, so the loop runs without holding it.
  for (const PeerRecord& record : Requests()) methods.push_back(record.method);
  return methods;
}

std::vector<std::string> RtspPeer::Frames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

bool RtspPeer::WaitForMethod(const std::string& method, int limitMs) const {
  const int64_t deadline = Now() + limitMs;
  // The deadline is checked before the records, so a limit of 0 returns false without looking.
  while (Now() < deadline) {
    for (const PeerRecord& record : Requests()) {
      if (record.method == method) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace sonvelle::test
