// SPDX-License-Identifier: MIT
#include "tests/support/ModalWatcher.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

namespace sonvelle::test {

// The timer also fires inside the nested event loop of a dialog's exec(), which is how look runs
// while the test itself is blocked there.
ModalWatcher::ModalWatcher(std::function<void(QWidget*)> look) : m_timer(new QTimer) {
  QObject::connect(m_timer, &QTimer::timeout, [look = std::move(look)] {
    if (QWidget* widget = QApplication::activeModalWidget()) look(widget);
  });
  m_timer->start(10);
}

ModalWatcher::~ModalWatcher() { delete m_timer; }

void WhenModalShows(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action,
                    int timeoutMs) {
  // Has no parent or other owner: whichever branch ends the wait must also delete it.
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(timeoutMs);
  QObject::connect(
      timer, &QTimer::timeout,
      [timer, deadline, timeoutMs, match = std::move(match), action = std::move(action)] {
        QWidget* widget = QApplication::activeModalWidget();
        if (widget != nullptr && widget->isVisible() && match(widget)) {
          // Stopped before the action, which may spin an event loop and would otherwise be entered
          // again. deleteLater keeps the running lambda and its captures alive meanwhile.
          timer->stop();
          timer->deleteLater();
          action(widget);
        } else if (deadline.hasExpired()) {
          timer->stop();
          timer->deleteLater();
          ADD_FAILURE() << "the awaited modal dialog did not come up within " << timeoutMs << " ms";
        }
      });
  timer->start(10);
}

}  // namespace sonvelle::test
