// SPDX-License-Identifier: MIT
#pragma once
// What the discovery dialog tests share beyond tests/support: a parent window that
// records the messages posted to it, a finder aimed at one simulator, and the search page
// opened over that window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery/DlgSearch.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/WaitUntil.h"

namespace discovery::testing {

// Points the finder at the simulator's discovery port (and only at loopback).
inline void UseDiscoveryPort(uint16_t port) {
  setenv("SONVELLE_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
  setenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1", 1);
}

struct PostedMessage {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// A top-level dialog (the main window's template) that keeps every message it is sent.
class RecordingWindow : public platform::ui::CDialog {
 public:
  RecordingWindow() : CDialog(res::kMainTemplate) {}
  std::vector<PostedMessage> m_messages;

 protected:
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
    m_messages.push_back({message, wParam, lParam});
    *result = 0;
    return true;
  }
};

// Runs action on the modal dialog of templateId as soon as it is shown (within 10 s,
// else the test fails). The action must end the dialog.
inline void WhenDialogShows(int templateId, std::function<void(platform::ui::CDialog*)> action) {
  using platform::ui::CDialog;
  sonvelle::test::WhenModalShows(
      [templateId](QWidget* widget) {
        auto* dialog = qobject_cast<CDialog*>(widget);
        return dialog != nullptr && dialog->TemplateId() == templateId;
      },
      [action = std::move(action)](QWidget* widget) { action(qobject_cast<CDialog*>(widget)); });
}

constexpr int kSearchBoundMs = 5000;  // the finder ends a search well within this

// Points discovery at a simulator (or at a port where nothing answers) and opens the page,
// which starts its first search at once.
inline std::unique_ptr<CDlgSearch> OpenSearchPage(platform::ui::CDialog* parent,
                                                  uint16_t discoveryPort) {
  UseDiscoveryPort(discoveryPort);
  auto page = std::make_unique<CDlgSearch>();
  EXPECT_TRUE(page->Create(parent));
  page->show();
  return page;
}

// A search has ended when Rescan can be pressed again.
inline bool SearchEnded(const CDlgSearch& page) {
  return page.IsDlgItemEnabled(res::search::kRescanButton);
}

inline void WaitForSearchEnd(const CDlgSearch& page) {
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return SearchEnded(page); }, kSearchBoundMs))
      << "search did not end";
}

}  // namespace discovery::testing
