// SPDX-License-Identifier: MIT
#pragma once
// SIGINT, SIGTERM and SIGHUP during a music command: the request in flight is
// abandoned through the control, the command ends cleanly (the receive
// time-out lease is let go), and the exit status tells which signal it was.
#include <atomic>
#include <csignal>
#include <thread>

#include "http/RequestControl.h"

class SignalWatch {
 public:
  // Blocks the three signals in this thread, and so in every thread started
  // later, and watches for them on a thread of its own.
  explicit SignalWatch(http::RequestControl* control);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that came, or 0.
  int Signal() const { return m_signal; }
  // 128 + the signal, as a shell reports a process that a signal ended.
  int ExitCode() const { return 128 + m_signal; }
  const char* SignalName() const;

 private:
  void Watch();

  http::RequestControl* m_control;
  sigset_t m_previous;
  int m_signalFd = -1;
  int m_stopFds[2] = {-1, -1};
  std::atomic<int> m_signal{0};
  std::thread m_thread;
};
