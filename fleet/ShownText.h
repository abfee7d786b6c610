// SPDX-License-Identifier: MIT
#pragma once
// Text a camera sent, made safe to print: it is data, never control of the terminal
// or of the layout. Applied to every human-readable line, on a terminal or not, so a
// log or a pipe holds what the screen showed; --json relies on JSON escaping instead.
#include <QString>

// Control characters become visible escapes: \n \r \t, \xHH for the other C0 codes and
// DEL, \uHHHH for C1 codes, format and bidi controls and line or paragraph separators;
// a backslash is doubled so that an escape cannot be forged.
QString ShownText(const QString& text);
