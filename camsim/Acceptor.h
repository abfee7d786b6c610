// SPDX-License-Identifier: MIT
#pragma once
// Accepts the connections of every camera on one thread and serves each on a thread of its
// own. It stops taking connections for a camera at its share and for all at the process's
// file budget (the kernel's backlog holds the rest), and when accept fails for want of
// files or memory it backs off and says so instead of retrying at once.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "camsim/CameraServer.h"

namespace camsim {

class Acceptor {
 public:
  // connections: at once, all cameras together; perCamera: at once, for one camera.
  Acceptor(int connections, int perCamera)
      : m_maxConnections(connections), m_perCamera(perCamera) {}
  ~Acceptor();
  Acceptor(const Acceptor&) = delete;
  Acceptor& operator=(const Acceptor&) = delete;

  // Before Start: a camera whose listening socket is bound.
  void Add(CameraServer* server);
  bool Start(std::string* error);
  // Stops accepting, ends every open connection and waits for their threads.
  void Stop();

 private:
  struct Listener {
    CameraServer* server = nullptr;
    int fd = -1;
    int active = 0;
    bool armed = true;
  };
  void Run();
  void Accept(size_t index);
  void Finish(size_t index, int fd);
  // With m_mutex held: listens on the socket or not, as the counts allow.
  void Arm(size_t index, bool on);
  // Waits for up to ms milliseconds, or until Stop; false when stopped.
  bool Pause(int ms);

  const int m_maxConnections;
  const int m_perCamera;
  std::vector<Listener> m_listeners;
  int m_epoll = -1;
  int m_wake = -1;  // eventfd: Stop
  std::thread m_thread;

  std::mutex m_mutex;  // guards everything below and the listeners' counts
  std::condition_variable m_changed;
  bool m_stopping = false;
  int m_active = 0;
  std::set<int> m_open;  // sockets of the connections being served
  bool m_backingOff = false;
};

}  // namespace camsim
