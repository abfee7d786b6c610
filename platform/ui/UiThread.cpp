#include "platform/ui/UiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace platform::ui {

void CallAndWait(QObject* context, const std::function<void()>& call) {
  if (QThread::currentThread() == context->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(
      context, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

}  // namespace platform::ui
