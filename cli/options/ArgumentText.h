// SPDX-License-Identifier: MIT
#pragma once
// An argument's bytes as text, exactly as given: names and texts from the command line reach
// the inventory, the units and the voices, so nothing is replaced or dropped on the way.
#include <QString>
#include <string_view>

// False, with *problem "WHAT is not UTF-8 at byte N", when bytes are not UTF-8 throughout;
// else *text holds them, a leading U+FEFF kept (the toolkit's plain decoding drops it, which
// import does not).
bool ArgumentText(std::string_view bytes, const QString& what, QString* text, QString* problem);
