// SPDX-License-Identifier: MIT
#include "camsim/DiscoveryResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/loopback.h"

namespace camsim {

// Answers UDP discovery probes on a thread of its own. Bind makes the wake pipe and the socket and
// must succeed before Start, whose thread waits on both. Each datagram goes to Answer, which sends
// the prober one reply per camera carrying the probe's nonce. Stop writes to the pipe and joins
// the thread.
DiscoveryResponder::DiscoveryResponder(std::vector<pelq::Reply> cameras, bool loopbackOnly)
    : m_cameras(std::move(cameras)), m_loopbackOnly(loopbackOnly) {}

DiscoveryResponder::~DiscoveryResponder() {
  // The thread must be gone before the descriptors it polls are closed.
  Stop();
  if (m_socket >= 0) close(m_socket);
  for (int fd : m_wake)
    if (fd >= 0) close(fd);
}

// On failure, whatever was opened stays in the members for the destructor to close.
bool DiscoveryResponder::Bind(uint32_t bindAddress, uint16_t port, std::string* error) {
  if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = bindAddress;  // broadcasts only reach a socket bound to any address
  // Several simulators on one machine may share the discovery port.
  if (m_socket < 0 || setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = "cannot bind the discovery port " + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void DiscoveryResponder::Start() {
  m_thread = std::thread([this] { Run(); });
}

void DiscoveryResponder::Stop() {
  if (!m_thread.joinable()) return;
  const char byte = 0;
  (void)!write(m_wake[1], &byte, 1);
  m_thread.join();
}

void DiscoveryResponder::Run() {
  // The spare byte makes an oversized datagram show as too long instead of being cut to the
  // permitted size.
  uint8_t buffer[pelq::kMaxDatagram + 1];
  for (;;) {
    pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the socket, so that waiting probes cannot delay Stop.
    if (fds[1].revents != 0) return;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // Linux may report a datagram and then drop it for a bad checksum; without MSG_DONTWAIT the
    // read could block where Stop cannot wake it.
    const ssize_t n = recvfrom(m_socket, buffer, sizeof buffer, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) continue;
    Answer(buffer, static_cast<size_t>(n), &from, fromLength);
  }
}

void DiscoveryResponder::Answer(const uint8_t* probe, size_t size, const void* fromAddress,
                                unsigned fromLength) {
  uint32_t nonce = 0;
  if (pelq::DecodeProbe(probe, size, &nonce) != pelq::WireError::kNone) return;
  const auto* from = static_cast<const sockaddr_in*>(fromAddress);
  if (m_loopbackOnly && !platform::loopback::IsLoopback(ntohl(from->sin_addr.s_addr))) return;
  std::vector<uint8_t> reply;
  // Copied on purpose: the nonce belongs to this probe, and the stored record stays unchanged.
  for (pelq::Reply camera : m_cameras) {
    camera.nonce = nonce;
    if (pelq::EncodeReply(camera, &reply) != pelq::WireError::kNone) continue;
    sendto(m_socket, reply.data(), reply.size(), 0, static_cast<const sockaddr*>(fromAddress),
           fromLength);
  }
}

}  // namespace camsim
