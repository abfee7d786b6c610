#pragma once
// What the dialog tests share: the application object, a parent window that
// records the messages posted to it, a finder sink, and a way to act on a modal
// dialog once it is up.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Dialog.h"

namespace discovery::testing {

// One QApplication for the whole test process, made on first use.
void EnsureApplication();
// As the first member of a fixture, makes the application before any widget member.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// Processes events until done() holds or timeoutMs passes; says whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Processes events for a while, for checks that something does not happen.
void SpinFor(int milliseconds);

// Points the finder at the simulator's discovery port (and only at loopback).
void UseDiscoveryPort(uint16_t port);

struct PostedMessage {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// A top-level dialog (the main window's template) that keeps every message it is sent.
class RecordingWindow : public platform::ui::CDialog {
 public:
  RecordingWindow();
  std::vector<PostedMessage> m_messages;

 protected:
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
};

// Runs action on the modal dialog of templateId as soon as it is shown (within 10 s,
// else the test fails). The action must end the dialog.
void WhenModalShows(int templateId, std::function<void(platform::ui::CDialog*)> action);
// Counts modal dialogs that come up from now until the object goes, ending each with Cancel.
class ModalWatch {
 public:
  ModalWatch();
  ~ModalWatch();
  int Seen() const { return *m_seen; }

 private:
  std::shared_ptr<int> m_seen;
  class QTimer* m_timer;
};

}  // namespace discovery::testing
