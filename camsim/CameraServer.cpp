// SPDX-License-Identifier: MIT
#include "camsim/CameraServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

namespace camsim {
namespace {

// Set by the server itself on a request it refuses; a client's own copy is removed first.
constexpr const char* kRefusedHeader = "X-Camsim-Refused";
constexpr size_t kMaxRequestsPerConnection = 100;
// After a refusal, unread body bytes are taken for this long so that closing does not
// reset the connection before the client has read the answer.
constexpr int kDrainMs = 1000;

// Reads and drops what the client still sends, until it closes or the time is up.
void Drain(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  char sink[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return;
    if (recv(fd, sink, sizeof sink, 0) <= 0) return;
  }
}

}  // namespace

CameraServer::CameraServer(size_t maxBodyBytes, ConnectionLimits limits)
    : m_maxBodyBytes(maxBodyBytes), m_limits(limits) {
  set_payload_max_length(maxBodyBytes);
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header(kRefusedHeader)) {
      if (m_onRefused) m_onRefused(req);
      res.status = 413;
      res.set_header("Connection", "close");
      res.set_content("the body is larger than " + std::to_string(m_maxBodyBytes >> 20) + " MiB\n",
                      "text/plain");
      return HandlerResponse::Handled;
    }
    return m_hook ? m_hook(req, res) : HandlerResponse::Unhandled;
  });
}

void CameraServer::Serve(int fd) {
  ConnectionStream stream(fd, m_limits);
  bool refused = false;
  const auto setup = [&](httplib::Request& req) {
    stream.BeginBody();
    req.headers.erase(kRefusedHeader);
    const std::string length = req.get_header_value("Content-Length");
    char* end = nullptr;
    const unsigned long long announced = std::strtoull(length.c_str(), &end, 10);
    if (!length.empty() && end != nullptr && *end == '\0' && announced > m_maxBodyBytes) {
      refused = true;
      req.set_header(kRefusedHeader, "413");
    }
  };
  for (size_t served = 0; served < kMaxRequestsPerConnection && !refused; ++served) {
    stream.BeginRequest(served == 0);
    bool closed = false;
    const bool last = served + 1 == kMaxRequestsPerConnection;
    if (!process_request(stream, last, closed, setup) || closed) break;
  }
  if (refused) {
    shutdown(fd, SHUT_WR);
    Drain(fd);
  }
}

}  // namespace camsim
