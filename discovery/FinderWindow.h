// SPDX-License-Identifier: MIT
#pragma once
// The window a finder search reports to, for a dialog: the library's tasks run in
// the dialog's own message queue and its notifications go through the dialog's
// message handler, on the dialog's thread.
#include "finder/PelqFinder.h"

namespace platform::ui {
class CDialog;
}

namespace discovery {

class FinderWindow {
 public:
  // The dialog must outlive every search that was given Window().
  explicit FinderWindow(platform::ui::CDialog* dialog);
  FinderWindow(const FinderWindow&) = delete;
  FinderWindow& operator=(const FinderWindow&) = delete;

  const PelqWindow* Window() const { return &m_window; }

 private:
  static void Post(void* context, void (*task)(void* arg), void* arg);
  static intptr_t Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);

  platform::ui::CDialog* m_dialog;
  PelqWindow m_window;
};

}  // namespace discovery
