// SPDX-License-Identifier: MIT
#include "tests/finder/RawUdpCamera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sonvelle::test {
namespace {

// Plays a camera on loopback that answers probes with scripted datagrams. The constructor binds a
// UDP socket to a port the kernel picks and starts a thread, which stores each probe under the
// mutex, takes the nonce from it and sends what the script returns for that nonce to the probe's
// sender. Destruction joins the thread before the sockets close.
int BoundSocket(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

// Multi-byte numbers go out low byte first: port 8080, 0x1F90, becomes 90 1F. Each field is a type
// byte, a length byte and the text without a terminator.
Bytes ReplyBytes(uint32_t nonce, uint16_t httpPort, const uint8_t mac[6],
                 const std::vector<std::pair<uint8_t, std::string>>& fields) {
  Bytes out = {'S', 'V', 'D', 'P', 1, 2, 0, 0};
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(nonce >> shift));
  out.push_back(static_cast<uint8_t>(httpPort & 0xff));
  out.push_back(static_cast<uint8_t>(httpPort >> 8));
  out.insert(out.end(), mac, mac + 6);
  for (const auto& [type, text] : fields) {
    out.push_back(type);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

Bytes GoodReply(uint32_t nonce, uint16_t httpPort, uint8_t macLast, const std::string& name) {
  const uint8_t mac[6] = {0x02, 0xAA, 0, 0, 0, macLast};
  return ReplyBytes(nonce, httpPort, mac, {{1, name}, {2, "Qelvix"}, {3, "QVM-445T"}, {4, "2.10"}});
}

RawUdpCamera::RawUdpCamera(Script script, bool fromOtherPort) : m_script(std::move(script)) {
  m_socket = BoundSocket(0);
  // Without a socket no thread starts, and Started() reports false.
  if (m_socket < 0) return;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // The socket was bound to port 0, so the number the kernel chose has to be read back.
  getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // Floods need room, or the kernel drops what the test meant to send.
  const int sendBuffer = 4 << 20;
  setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  if (fromOtherPort) m_otherSocket = BoundSocket(0);
  // Started last, because Run reads both sockets without a lock.
  m_thread = std::thread([this] { Run(); });
}

RawUdpCamera::~RawUdpCamera() {
  // Run sees the flag within one 20 ms poll when idle; the sockets stay open until the join
  // because it still uses them.
  m_quit = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_socket >= 0) close(m_socket);
  if (m_otherSocket >= 0) close(m_otherSocket);
}

std::vector<Bytes> RawUdpCamera::Probes() {
  std::lock_guard lock(m_mutex);
  return m_probes;
}

void RawUdpCamera::Run() {
  uint8_t buffer[2048];
  while (!m_quit) {
    pollfd wait{m_socket, POLLIN, 0};
    if (poll(&wait, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(m_socket, buffer, sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) continue;
    const Bytes probe(buffer, buffer + n);
    {
      std::lock_guard lock(m_mutex);
      m_probes.push_back(probe);
    }
    // Bytes 8 to 11, low byte first: 78 56 34 12 gives 0x12345678. A probe shorter than 12 bytes
    // gives the script nonce 0.
    const uint32_t nonce =
        n >= 12 ? (buffer[8] | buffer[9] << 8 | buffer[10] << 16 | uint32_t{buffer[11]} << 24) : 0;
    const int out = m_otherSocket >= 0 ? m_otherSocket : m_socket;
    for (const Bytes& datagram : m_script(nonce)) {
      // A full socket buffer on loopback makes sendto wait, so a flood arrives whole.
      while (sendto(out, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
                    fromLength) < 0 &&
             errno == ENOBUFS && !m_quit) {
      }
    }
  }
}

}  // namespace sonvelle::test
