// SPDX-License-Identifier: MIT
#include "cli/running/SignalWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <vector>

namespace {

// Takes three signals out of normal delivery and reads them from a signalfd on a separate thread.
// The constructor blocks them and starts the thread, which keeps the first signal in m_signal and
// runs the callback under m_mutex. The destructor wakes the thread through a pipe, joins it before
// closing the descriptors it polls, and restores the old mask last.
sigset_t Watched() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t set = Watched();
  pthread_sigmask(SIG_BLOCK, &set, &m_previous);
  m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (m_signalFd < 0 || ::pipe2(m_stopFds, O_CLOEXEC) != 0) return;
  m_thread = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  if (m_thread.joinable()) {
    const char stop = 1;
    (void)!::write(m_stopFds[1], &stop, 1);
    m_thread.join();
  }
  for (int fd : {m_signalFd, m_stopFds[0], m_stopFds[1]})
    if (fd >= 0) ::close(fd);
  pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

const char* SignalWatch::SignalName() const {
  switch (m_signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "no signal";
  }
}

void SignalWatch::Watch() {
  pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFds[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    signalfd_siginfo info{};
    if (::read(m_signalFd, &info, sizeof info) != sizeof info) continue;
    // The first signal decides the exit status; later ones change nothing.
    std::lock_guard lock(m_mutex);
    int none = 0;
    m_signal.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
    if (m_onSignal) m_onSignal();
  }
}

void SignalWatch::OnSignal(std::function<void()> cancel) {
  std::lock_guard lock(m_mutex);
  m_onSignal = std::move(cancel);
  // This call runs on the caller's thread with the mutex held, so a callback must not call
  // OnSignal itself: it would deadlock.
  if (m_onSignal && m_signal != 0) m_onSignal();
}
