// SPDX-License-Identifier: MIT
#include "discovery/FinderWindow.h"

#include <memory>

#include "platform/ui/Dialog.h"

namespace discovery {
namespace {

// A library task runs exactly once: in the queue, or when the queue drops it because
// the dialog went away first. The library's tasks free their own argument, and after
// the search is destroyed they deliver nothing, so running one late is harmless.
class LibraryTask {
 public:
  LibraryTask(void (*task)(void*), void* arg) : m_task(task), m_arg(arg) {}
  ~LibraryTask() { Run(); }
  LibraryTask(const LibraryTask&) = delete;
  LibraryTask& operator=(const LibraryTask&) = delete;

  void Run() {
    if (m_task == nullptr) return;
    void (*task)(void*) = m_task;
    m_task = nullptr;
    task(m_arg);
  }

 private:
  void (*m_task)(void*);
  void* m_arg;
};

}  // namespace

FinderWindow::FinderWindow(platform::ui::CDialog* dialog)
    : m_dialog(dialog), m_window{this, &FinderWindow::Post, &FinderWindow::Send} {}

void FinderWindow::Post(void* context, void (*task)(void* arg), void* arg) {
  auto* self = static_cast<FinderWindow*>(context);
  auto pending = std::make_shared<LibraryTask>(task, arg);
  self->m_dialog->PostTask([pending] { pending->Run(); });
}

intptr_t FinderWindow::Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* self = static_cast<FinderWindow*>(context);
  return self->m_dialog->Dispatch(message, wParam, lParam);
}

}  // namespace discovery
