// SPDX-License-Identifier: MIT
#pragma once
// The receiving side of a search for tests: a thread of its own that runs the tasks
// the library posts, in order, and records every notification it is sent.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "finder/PelqFinder.h"

namespace sonvelle::test {

using CameraBytes = std::array<uint8_t, PELQ_RECORD_SIZE>;

struct Notification {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  CameraBytes record{};
  std::thread::id thread;
  std::chrono::steady_clock::time_point at;
};

class FinderReceiver {
 public:
  FinderReceiver();
  ~FinderReceiver();
  FinderReceiver(const FinderReceiver&) = delete;
  FinderReceiver& operator=(const FinderReceiver&) = delete;

  PelqWindow Window();
  std::thread::id Thread() const { return m_thread.get_id(); }

  // While held, posted tasks wait in the queue without running.
  void Hold();
  void Release();
  size_t Queued();
  // Waits until at least n tasks are queued.
  bool WaitQueued(size_t n, std::chrono::milliseconds limit);
  // Waits until no task is queued or running (never while held with tasks queued).
  bool WaitIdle(std::chrono::milliseconds limit);

  // Called on the receiver's thread inside send(), before the notification is recorded.
  void OnSend(std::function<void(const Notification&, const uint8_t* lParam)> hook);

  bool WaitDone(std::chrono::milliseconds limit);
  std::vector<Notification> Notifications();
  std::vector<CameraBytes> Cameras();
  size_t DoneCount();

 private:
  static void Post(void* context, void (*task)(void*), void* arg);
  static intptr_t Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::pair<void (*)(void*), void*>> m_tasks;
  std::vector<Notification> m_notes;
  std::function<void(const Notification&, const uint8_t*)> m_hook;
  bool m_held = false;
  bool m_running = false;
  bool m_quit = false;
  std::thread m_thread;
};

// Runs one search to its end and returns what was delivered (environment as set).
std::vector<Notification> SearchOnce(
    std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace sonvelle::test
