// SPDX-License-Identifier: MIT
#pragma once
// httplib's request handling over connections that the acceptor hands in: each connection
// is read through a ConnectionStream, and a body announced larger than the limit is refused
// with 413 from its Content-Length alone, before a byte of it is read.
#include <cstddef>
#include <functional>

#include <httplib.h>

#include "camsim/ConnectionStream.h"

namespace camsim {

class CameraServer : public httplib::Server {
 public:
  CameraServer(size_t maxBodyBytes, ConnectionLimits limits);

  // The request hook runs after the server's own checks, as a pre-routing handler.
  void SetRequestHook(HandlerWithResponse hook) { m_hook = std::move(hook); }
  // Called with the request that was refused as too large, before the answer goes out.
  void SetRefusalHook(std::function<void(const httplib::Request&)> hook) {
    m_onRefused = std::move(hook);
  }
  // The bound listening socket (after bind_to_port); the acceptor owns accepting on it.
  int ListenSocket() const { return svr_sock_; }
  // Serves the requests of one accepted connection on the calling thread; the caller closes it.
  void Serve(int fd);

 private:
  size_t m_maxBodyBytes;
  ConnectionLimits m_limits;
  HandlerWithResponse m_hook;
  std::function<void(const httplib::Request&)> m_onRefused;
};

}  // namespace camsim
