// SPDX-License-Identifier: MIT
#include "camsim/RtspServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camsim/RtspConnection.h"

namespace camsim {
namespace {

// One thread polls the listening sockets and an eventfd and starts a worker thread for each
// connection it accepts. Workers sit in a std::list, so the reference each thread holds to its own
// entry survives other entries coming and going. Stop joins the accept thread first, so no worker
// can be added while it joins the rest.
constexpr int kConnectionsPerCamera = 32;

}  // namespace

RtspServer::~RtspServer() { Stop(); }

void RtspServer::Add(RtspCamera* camera) {
  m_cameras.push_back(camera);
  m_active.push_back(0);
}

bool RtspServer::Start(std::string* error) {
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) {
    *error = std::string("cannot make an eventfd: ") + std::strerror(errno);
    return false;
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

void RtspServer::Stop() {
  // Makes a second call, such as the destructor's after an explicit Stop, do nothing.
  if (!m_thread.joinable()) return;
  m_stopping = true;
  const uint64_t one = 1;
  if (write(m_wake, &one, sizeof one) < 0) {
    // The accept loop also polls with a time limit, so it still sees m_stopping.
  }
  m_thread.join();
  Reap(true);
  close(m_wake);
  m_wake = -1;
}

void RtspServer::Reap(bool all) {
  std::list<Worker> finished;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      auto next = std::next(it);
      if (all || it->done) finished.splice(finished.end(), m_workers, it);
      it = next;
    }
  }
  // Joined after the lock is released: a worker takes m_mutex to mark itself done, so joining
  // under it would deadlock.
  for (Worker& worker : finished) worker.thread.join();
}

void RtspServer::Run() {
  std::vector<pollfd> fds;
  for (RtspCamera* camera : m_cameras) fds.push_back({camera->ListenSocket(), POLLIN, 0});
  // Goes last, so that index i means the same camera in fds, m_cameras and m_active; the accept
  // loop stops short of it.
  fds.push_back({m_wake, POLLIN, 0});
  while (!m_stopping) {
    if (poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    Reap(false);
    for (size_t i = 0; i + 1 < fds.size() && !m_stopping; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(m_mutex);
      if (m_active[i] >= kConnectionsPerCamera) {
        close(fd);
        continue;
      }
      ++m_active[i];
      Worker& worker = m_workers.emplace_back();
      // m_mutex is held here until the handle is stored, so the worker cannot mark itself done
      // before that.
      worker.thread = std::thread([this, i, fd, &worker] {
        ServeRtspConnection(*m_cameras[i], fd, m_stopping);
        close(fd);
        std::lock_guard done(m_mutex);
        --m_active[i];
        worker.done = true;
      });
    }
  }
}

}  // namespace camsim
