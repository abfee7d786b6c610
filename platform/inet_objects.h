// SPDX-License-Identifier: MIT
#pragma once
// Private shapes behind the HTTP service's handles. A handle is a key into a
// table of shared objects, so a call on one thread and a close on another never
// meet freed memory: the table drops its reference at close, a running call
// keeps its own until it returns.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/inet.h"
#include "platform/inet_transfer.h"
#include "platform/wipe.h"

namespace platform::inet {

enum class Kind { Internet, Connection, Request };

}  // namespace platform::inet

struct platform::inet::InetObject {
  explicit InetObject(Kind k) : kind(k) {}
  virtual ~InetObject() = default;
  // Lets a call blocked on this object see `closed` at once.
  virtual void Wake() {}

  const Kind kind;
  std::atomic<bool> closed{false};
};

namespace platform::inet {

// Where requests made under an internet handle go: direct, or through "host:port".
struct Route {
  std::string agent;
  bool viaProxy = false;
  std::string proxy;
};

struct InternetObject : InetObject {
  InternetObject() : InetObject(Kind::Internet) {}
  Route route;
};

struct ConnectionObject : InetObject {
  ConnectionObject() : InetObject(Kind::Connection) {}
  Route route;
  std::string server;
  uint16_t port = 0;
};

struct RequestObject : InetObject {
  RequestObject() : InetObject(Kind::Request) {}
  // The header lines may carry credentials.
  ~RequestObject() override { Wipe(&settings.headerLines); }
  void Wake() override { transfer.Wake(); }

  TransferSettings settings;
  bool sent = false;
  uint32_t receiveTimeoutMs = 0;  // read once per exchange, at the send
  Transfer transfer;
};

Handle Register(std::shared_ptr<InetObject> object);
// The live object behind a handle, or null (with the calling thread's error set)
// when the handle is closed, unknown or of another kind.
std::shared_ptr<InetObject> Acquire(Handle handle, Kind kind);
void SetLastError(uint32_t code);

// The current user's receive time-out in milliseconds, or the built-in default.
uint32_t ReceiveTimeoutMs();

}  // namespace platform::inet
