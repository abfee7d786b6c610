// SPDX-License-Identifier: MIT
// The handle table and the operations on internet handles and connections.
#include <mutex>
#include <unordered_map>

#include "platform/inet_objects.h"
#include "platform/text.h"

namespace platform::inet {

namespace {

// Keeps open handles in one mutex-guarded table that maps an object's address to a shared
// reference, so a handle is looked up before it is dereferenced. InternetOpen builds a route,
// InternetConnect copies it into a connection, and each registers its object last, so a failed
// call leaves no entry behind. Other calls borrow objects through Acquire until closing removes
// the entry. Failures store a per-thread code that a later success does not reset.
thread_local uint32_t tLastError = 0;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<InetObject*, std::shared_ptr<InetObject>> live;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

uint32_t LastError() { return tLastError; }
void SetLastError(uint32_t code) { tLastError = code; }

Handle Register(std::shared_ptr<InetObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  InetObject* key = object.get();
  table.live.emplace(key, std::move(object));
  return key;
}

// The downcasts callers make on the result rely on the kind check here. The returned reference
// keeps the object alive once the lock is released, even if another thread closes the handle
// meanwhile.
std::shared_ptr<InetObject> Acquire(Handle handle, Kind kind) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.live.find(handle);
  if (it == table.live.end() || it->second->kind != kind) {
    SetLastError(ErrorInvalidHandle);
    return nullptr;
  }
  return it->second;
}

Handle InternetOpen(const QString& agent, AccessType access, const QString* proxyName,
                    uint32_t flags) {
  (void)flags;  // every call is synchronous
  auto internet = std::make_shared<InternetObject>();
  internet->route.agent = text::ToAnsi(agent).toStdString();
  if (access == AccessProxy) {
    if (proxyName == nullptr || proxyName->trimmed().isEmpty()) {
      SetLastError(ErrorInvalidParameter);
      return nullptr;
    }
    internet->route.viaProxy = true;
    internet->route.proxy = text::ToAnsi(proxyName->trimmed()).toStdString();
  } else if (access != AccessDirect) {
    SetLastError(ErrorInvalidParameter);
    return nullptr;
  }
  return Register(std::move(internet));
}

Handle InternetConnect(Handle internet, const QString& server, uint16_t port,
                       const QString* userName, const QString* password, ServiceType service,
                       uint32_t flags, uintptr_t context) {
  // The engine sends its own Authorization line; credentials are not kept here.
  (void)userName, (void)password, (void)flags, (void)context;
  auto parent = std::static_pointer_cast<InternetObject>(Acquire(internet, Kind::Internet));
  if (!parent) return nullptr;
  if (service != ServiceHttp || server.isEmpty()) {
    SetLastError(ErrorInvalidParameter);
    return nullptr;
  }
  auto connection = std::make_shared<ConnectionObject>();
  // A copy, so closing the internet handle later does not affect this connection.
  connection->route = parent->route;
  connection->server = server.toStdString();
  connection->port = port;
  return Register(std::move(connection));
}

uint32_t InternetAttemptConnect(uint32_t reserved) {
  (void)reserved;
  return 0;
}

bool InternetCloseHandle(Handle handle) {
  std::shared_ptr<InetObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.live.find(handle);
    if (it == table.live.end()) {
      SetLastError(ErrorInvalidHandle);
      return false;
    }
    // Moved out so that, if this is the last reference, the object is destroyed after the lock is
    // released.
    object = std::move(it->second);
    table.live.erase(it);
  }
  // The flag must be set before the wake-up: a woken call that still read false would go back to
  // waiting.
  object->closed.store(true);
  object->Wake();
  return true;
}

}  // namespace platform::inet
