// SPDX-License-Identifier: MIT
#include "platform/ui/DialogTemplate.h"

namespace platform::ui {
namespace {

// Set once at start-up on the UI thread, read by dialogs on that thread.
std::span<const DialogTemplate> g_templates;

}  // namespace

void SetDialogTemplates(std::span<const DialogTemplate> templates) { g_templates = templates; }

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : g_templates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace platform::ui
