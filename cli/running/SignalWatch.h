// SPDX-License-Identifier: MIT
#pragma once
// SIGINT, SIGTERM and SIGHUP during a music command: the requests in flight are
// abandoned through the engine's Cancel, the command ends cleanly (the receive
// time-out lease is let go), and the exit status tells which signal it was.
#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

class SignalWatch {
 public:
  // Blocks the three signals in this thread, and so in every thread started
  // later, and watches for them on a thread of its own.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that came, or 0.
  int Signal() const { return m_signal; }
  // 128 + the signal, as a shell reports a process that a signal ended.
  int ExitCode() const { return 128 + m_signal; }
  const char* SignalName() const;

  // Called on the watch's thread when a signal comes (at once when one came already): the
  // fleet engine's Cancel, which abandons the requests in flight. Null stops it; returns
  // after a call in progress.
  void OnSignal(std::function<void()> cancel);

 private:
  void Watch();

  std::mutex m_mutex;  // m_onSignal, and its calls
  std::function<void()> m_onSignal;
  sigset_t m_previous;
  int m_signalFd = -1;
  int m_stopFds[2] = {-1, -1};
  std::atomic<int> m_signal{0};
  std::thread m_thread;
};
