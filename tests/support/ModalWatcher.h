// SPDX-License-Identifier: MIT
#pragma once
// Acting on modal dialogs while they run: a watcher looks at the active modal
// widget every 10 ms; WhenModalShows acts once on the first one that matches.
#include <functional>

class QTimer;
class QWidget;

namespace sonvelle::test {

class ModalWatcher {
 public:
  // look(widget) for the active modal widget, on every tick while the watcher lives.
  explicit ModalWatcher(std::function<void(QWidget*)> look);
  ~ModalWatcher();
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

 private:
  QTimer* m_timer;
};

// Runs action on the first visible modal widget for which match holds, as soon as it
// shows; the test fails when none does within timeoutMs. The action must end the dialog.
void WhenModalShows(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action,
                    int timeoutMs = 10000);

}  // namespace sonvelle::test
