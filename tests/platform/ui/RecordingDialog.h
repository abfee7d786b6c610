// SPDX-License-Identifier: MIT
#pragma once
// A dialog that records what reaches each handler, and on which thread.
#include <QThread>
#include <vector>

#include "platform/ui/Dialog.h"
#include "tests/platform/ui/SyntheticTemplates.h"

namespace testui {

using namespace platform::ui;

// Keeps what reaches a dialog's handlers, in order of arrival, so that a test can compare whole
// messages with the defaulted equality. Messages and timers stop here, while commands, system
// commands and closing are recorded and then passed on to CDialog, so the dialog still reacts to
// them.
struct Received {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Received&) const = default;
};

class RecordingDialog : public CDialog {
 public:
  explicit RecordingDialog(int templateId = form::kTemplate) : CDialog(templateId) {}
  std::vector<Received> m_messages;
  std::vector<uint32_t> m_timers;
  std::vector<uint32_t> m_sysCommands;
  std::vector<int> m_commands;
  int m_closes = 0;
  // Set by OnMessage alone, so it stays null until a message arrives and then names the thread of
  // the latest one.
  QThread* m_handlerThread = nullptr;

 protected:
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
    m_messages.push_back({message, wParam, lParam});
    m_handlerThread = QThread::currentThread();
    *result = lParam * 2;
    // Reports the message as handled, with twice lParam as the result: 21 comes back as 42.
    return true;
  }
  void OnTimer(uint32_t id) override { m_timers.push_back(id); }
  void OnSysCommand(uint32_t id, intptr_t lParam) override {
    m_sysCommands.push_back(id);
    CDialog::OnSysCommand(id, lParam);
  }
  bool OnCommand(int id) override {
    m_commands.push_back(id);
    return CDialog::OnCommand(id);
  }
  void OnClose() override {
    ++m_closes;
    CDialog::OnClose();
  }
};

}  // namespace testui
