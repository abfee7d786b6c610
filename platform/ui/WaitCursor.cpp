// SPDX-License-Identifier: MIT
#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform::ui {

// Uses Qt's stack of override cursors: each begin pushes one, and an end pops the top one or does
// nothing when the stack is empty.
void BeginWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void EndWaitCursor() {
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool IsWaitCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

}  // namespace platform::ui
