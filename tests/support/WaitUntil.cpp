// SPDX-License-Identifier: MIT
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <thread>

namespace sonvelle::test {
namespace {

// Polls a condition against a deadline, sleeping 2 ms between looks. Qt events run in the pauses
// only under Events::Run and only on the application object's own thread; elsewhere a pause is
// just the sleep.
void Pause(Events events) {
  QCoreApplication* app = QCoreApplication::instance();
  if (events == Events::Run && app != nullptr && app->thread() == QThread::currentThread()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // As an event loop would: objects handed to deleteLater go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, Events events) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    // Asked before the deadline is checked, so done() is called at least once even with a timeout
    // of 0.
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    Pause(events);
  }
}

void SpinFor(int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) Pause(Events::Run);
}

}  // namespace sonvelle::test
