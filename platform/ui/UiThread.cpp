// SPDX-License-Identifier: MIT
#include "platform/ui/UiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <future>
#include <memory>

namespace platform::ui {

void CallAndWait(QObject* context, const std::function<void()>& call) {
  if (QThread::currentThread() == context->thread()) {
    call();
    return;
  }
  // Our own wait rather than the toolkit's blocking connection, whose lock is invisible to
  // race checkers. The wait ends when the posted call is done with, run or dropped with its
  // context, so a window that goes away never leaves the caller waiting.
  struct Done {
    std::promise<void> promise;
    ~Done() { promise.set_value(); }
  };
  auto done = std::make_shared<Done>();
  std::future<void> finished = done->promise.get_future();
  QMetaObject::invokeMethod(
      context, [&call, done] { call(); }, Qt::QueuedConnection);
  done.reset();
  finished.wait();
}

}  // namespace platform::ui
