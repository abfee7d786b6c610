// SPDX-License-Identifier: MIT
#pragma once
// SIGINT, SIGTERM and SIGHUP during a music command: the requests in flight are
// abandoned through their controls, the command ends cleanly (the receive
// time-out lease is let go), and the exit status tells which signal it was.
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "http/RequestControl.h"

class SignalWatch {
 public:
  // Blocks the three signals in this thread, and so in every thread started
  // later, and watches for them on a thread of its own.
  explicit SignalWatch(http::RequestControl* control);
  // Watches for the signals; the controls to abandon come and go with Add and Remove.
  SignalWatch() : SignalWatch(nullptr) {}
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that came, or 0.
  int Signal() const { return m_signal; }
  // 128 + the signal, as a shell reports a process that a signal ended.
  int ExitCode() const { return 128 + m_signal; }
  const char* SignalName() const;

  // One more control to abandon when a signal comes (many cameras, one control each); one
  // added after the signal is abandoned at once. Remove it before it is destroyed.
  void Add(http::RequestControl* control);
  void Remove(http::RequestControl* control);

 private:
  void Watch();

  std::mutex m_mutex;  // the controls, and their cancelling
  std::vector<http::RequestControl*> m_controls;
  sigset_t m_previous;
  int m_signalFd = -1;
  int m_stopFds[2] = {-1, -1};
  std::atomic<int> m_signal{0};
  std::thread m_thread;
};
