// SPDX-License-Identifier: MIT
#pragma once
// Accepts the RTSP connections of every camera on one thread and serves each on a thread of
// its own (RtspConnection), up to a share per camera; a connection past it is closed at once.
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camsim/RtspCamera.h"

namespace camsim {

class RtspServer {
 public:
  RtspServer() = default;
  ~RtspServer();
  RtspServer(const RtspServer&) = delete;
  RtspServer& operator=(const RtspServer&) = delete;

  // Before Start: a camera whose socket is bound.
  void Add(RtspCamera* camera);
  bool Start(std::string* error);
  // Stops accepting, ends every connection (each notices within its poll tick) and waits.
  void Stop();

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void Run();
  void Reap(bool all);

  std::vector<RtspCamera*> m_cameras;
  std::vector<int> m_active;  // connections per camera, guarded by m_mutex
  int m_wake = -1;
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::list<Worker> m_workers;
};

}  // namespace camsim
