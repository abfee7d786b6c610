// SPDX-License-Identifier: MIT
#pragma once
// A real HTTP proxy for tests: a private tinyproxy process on an ephemeral
// loopback port, with its configuration and log in a temporary folder.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace sonvelle::test {

class TinyProxy {
 public:
  TinyProxy() = default;
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  // Starts the proxy and waits until its port accepts; on failure says why.
  bool Start(std::string* error);
  uint16_t Port() const { return port_; }
  // "127.0.0.1:port", the form a proxy name takes.
  std::string Address() const;
  // What the proxy has logged so far (one line per connection it handled, among others).
  std::string Log() const;
  void Stop();

 private:
  bool StartOnce(std::string* error);

  std::string folder_;
  std::string logPath_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace sonvelle::test
