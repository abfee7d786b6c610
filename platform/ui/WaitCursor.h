// SPDX-License-Identifier: MIT
#pragma once
// The wait cursor: shown while an object lives, or between Begin and End.
// Nested uses stack; the normal cursor returns when the last one ends.

namespace platform::ui {

void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

class CWaitCursor {
 public:
  CWaitCursor() { BeginWaitCursor(); }
  ~CWaitCursor() { EndWaitCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace platform::ui
