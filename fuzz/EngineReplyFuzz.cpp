// SPDX-License-Identifier: MIT
// What a camera may answer to the engine's request: the bytes of the fuzz input, sent as the
// whole reply by a loopback peer in this process. The engine must end with a status of its
// own or the server's, and hand over a body only as a zero-ended buffer of the stated size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "http/HttpRequest.h"

namespace {

// One listening socket for the whole run; each input is served to one connection.
int Listener(uint16_t* port) {
  static int fd = -1;
  static uint16_t bound = 0;
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    bound = ntohs(address.sin_port);
  }
  *port = bound;
  return fd;
}

void Serve(int listener, const uint8_t* data, size_t size) {
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return;
  // Read the request head before answering, as a camera does.
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<size_t>(got));
  }
  for (size_t at = 0; at < size;) {
    const ssize_t sent = ::send(peer, data + at, size - at, MSG_NOSIGNAL);
    if (sent <= 0) break;
    at += static_cast<size_t>(sent);
  }
  ::close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t port = 0;
  const int listener = Listener(&port);
  std::thread server(Serve, listener, data, size);
  const QString url = QStringLiteral("http://127.0.0.1:%1/music/sdcard_music_list.cgi").arg(port);
  const QString verb = QStringLiteral("GET");
  const QString headers;
  int32_t bodySize = -7;
  char untouched = 'u';
  char* body = &untouched;
  const int32_t status = http::HttpRequest(&bodySize, &body, url, 80, &verb, &headers, nullptr,
                                           nullptr, nullptr, 0, 5000, nullptr, 8080, 0, 0, nullptr);
  server.join();
  const bool handedOver = body != &untouched;
  if (handedOver) {
    if (status != 200 && status != 202) std::abort();
    if (bodySize <= 0 || body[bodySize - 1] != '\0') std::abort();
    std::free(body);
  } else if (bodySize != -7) {
    std::abort();
  }
  if (status < 0 || status > 999) std::abort();
  return 0;
}
