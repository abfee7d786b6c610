/*
 * Lets a single test thread both wait for Qt work and answer modal dialogs. The waits pump the
 * event loop until a condition holds or time runs out, while the modal helpers poll with a timer
 * that keeps firing inside the dialog's nested loop. EnsureApplication has to come first, because
 * widgets need a QApplication.
 */
#include "tests/discovery/GuiHarness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace discovery::testing {

using platform::ui::CDialog;

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  // The program's own templates, handed over as the program does at start-up.
  platform::ui::SetDialogTemplates(res::DialogTemplates());
  // QApplication keeps a reference to argc and uses argv throughout its life, so both must outlive
  // this call.
  static int argc = 1;
  static char name[] = "discovery_gui_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit the toolkit's own globals may already be gone.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  QApplication::setQuitOnLastWindowClosed(false);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // timeout of 0.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void SpinFor(int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

void UseDiscoveryPort(uint16_t port) {
  setenv("SONVELLE_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
  setenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1", 1);
}

RecordingWindow::RecordingWindow() : CDialog(res::kMainTemplate) {}

bool RecordingWindow::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  m_messages.push_back({message, wParam, lParam});
  *result = 0;
  return true;
}

// Call this before opening the dialog, since a modal call blocks; the 10 seconds count from here.
void WhenModalShows(int templateId, std::function<void(CDialog*)> action) {
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(10000);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, templateId, action] {
    auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && dialog->TemplateId() == templateId && dialog->isVisible()) {
      // Stopped before the action, which may itself run events and would otherwise be entered
      // again on the next tick.
      timer->stop();
      timer->deleteLater();
      action(dialog);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "modal dialog " << templateId << " did not come up";
    }
  });
  timer->start(10);
}

ModalWatch::ModalWatch() : m_seen(std::make_shared<int>(0)), m_timer(new QTimer) {
  // The callback holds its own share of the counter, so it does not need to capture this object.
  auto seen = m_seen;
  QObject::connect(m_timer, &QTimer::timeout, [seen] {
    if (auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget())) {
      ++*seen;
      dialog->Dispatch(platform::ui::WM_COMMAND, platform::ui::IDCANCEL, 0);
    }
  });
  m_timer->start(10);
}

ModalWatch::~ModalWatch() { delete m_timer; }

}  // namespace discovery::testing
