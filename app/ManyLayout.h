// SPDX-License-Identifier: MIT
#pragma once
// The page for many cameras laid out to any size: its template places controls for one fixed
// size, so the page puts them in layouts instead, the grid taking the room and everything in a
// scroll area, so that a small or highly scaled screen can still reach every control.
class QScrollArea;

namespace platform::ui {
class CDialog;
}

// Moves the page's controls into layouts; the page's size then follows its parent's.
QScrollArea* LayOutManyPage(platform::ui::CDialog* page);
