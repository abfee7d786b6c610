// SPDX-License-Identifier: MIT
#include "camsim/Acceptor.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace camsim {
namespace {

constexpr int kListenBacklog = 128;
constexpr int kFirstBackoffMs = 10;
constexpr int kLongestBackoffMs = 1000;
constexpr uint64_t kWakeKey = ~uint64_t{0};

bool OutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

Acceptor::~Acceptor() {
  Stop();
  if (m_epoll >= 0) close(m_epoll);
  if (m_wake >= 0) close(m_wake);
}

void Acceptor::Add(CameraServer* server) {
  m_listeners.push_back({server, server->ListenSocket(), 0, true});
}

bool Acceptor::Start(std::string* error) {
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event wake{EPOLLIN, {}};
  wake.data.u64 = kWakeKey;
  if (m_epoll < 0 || m_wake < 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake) != 0) {
    *error = std::string("cannot wait for connections: ") + std::strerror(errno);
    return false;
  }
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    // httplib's backlog of 5 would turn a burst of clients away at the kernel; and a client
    // that is gone by the time accept runs must not block the acceptor.
    listen(m_listeners[i].fd, kListenBacklog);
    fcntl(m_listeners[i].fd, F_SETFL, fcntl(m_listeners[i].fd, F_GETFL) | O_NONBLOCK);
    epoll_event event{EPOLLIN, {}};
    event.data.u64 = i;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listeners[i].fd, &event) != 0) {
      *error = std::string("cannot wait for connections: ") + std::strerror(errno);
      return false;
    }
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

void Acceptor::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (const int fd : m_open) shutdown(fd, SHUT_RDWR);
  }
  m_changed.notify_all();
  if (m_wake >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
  }
  if (m_thread.joinable()) m_thread.join();
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_active == 0; });
  for (Listener& listener : m_listeners) {
    if (listener.fd >= 0) close(listener.fd);
    listener.fd = -1;
  }
}

bool Acceptor::Pause(int ms) {
  std::unique_lock lock(m_mutex);
  return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void Acceptor::Arm(size_t index, bool on) {
  Listener& listener = m_listeners[index];
  if (listener.armed == on || listener.fd < 0) return;
  epoll_event event{on ? static_cast<uint32_t>(EPOLLIN) : 0u, {}};
  event.data.u64 = index;
  epoll_ctl(m_epoll, EPOLL_CTL_MOD, listener.fd, &event);
  listener.armed = on;
}

void Acceptor::Run() {
  epoll_event events[64];
  for (;;) {
    const int ready = epoll_wait(m_epoll, events, 64, -1);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      if (events[i].data.u64 == kWakeKey) return;
      Accept(static_cast<size_t>(events[i].data.u64));
    }
  }
}

void Acceptor::Accept(size_t index) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    if (m_listeners[index].active >= m_perCamera || m_active >= m_maxConnections) {
      Arm(index, false);  // armed again by Finish when a connection ends
      return;
    }
  }
  int delay = kFirstBackoffMs;
  int fd;
  while ((fd = accept4(m_listeners[index].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) <
         0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (!OutOfResources(error)) return;  // the client gave up, or nothing is waiting
    if (!m_backingOff)
      std::fprintf(stderr, "camsim: cannot accept a connection (%s); waiting for resources\n",
                   std::strerror(error));
    m_backingOff = true;
    if (!Pause(delay)) return;
    delay = std::min(delay * 2, kLongestBackoffMs);
  }
  if (m_backingOff) std::fprintf(stderr, "camsim: accepting connections again\n");
  m_backingOff = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      close(fd);
      return;
    }
    ++m_active;
    ++m_listeners[index].active;
    m_open.insert(fd);
  }
  try {
    std::thread([this, index, fd] {
      m_listeners[index].server->Serve(fd);
      Finish(index, fd);
    }).detach();
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "camsim: cannot serve a connection: %s\n", failure.what());
    Finish(index, fd);
  }
}

void Acceptor::Finish(size_t index, int fd) {
  // Notified under the lock: once Stop() sees the last connection gone it may destroy the
  // condition variable, so no thread may still be about to touch it.
  std::lock_guard lock(m_mutex);
  // Closed under the lock, so that a new connection cannot take the number while it is listed.
  m_open.erase(fd);
  close(fd);
  --m_active;
  --m_listeners[index].active;
  if (!m_stopping && m_active < m_maxConnections) {
    for (size_t i = 0; i < m_listeners.size(); ++i)
      if (!m_listeners[i].armed && m_listeners[i].active < m_perCamera) Arm(i, true);
  }
  m_changed.notify_all();
}

}  // namespace camsim
