// SPDX-License-Identifier: MIT
#pragma once
// Yes-or-no choices the desktop program remembers: one DWORD value each under the program's own
// key of the settings store (which the search targets share).
#include <QString>

namespace switches {

// False when the value is missing, of another type, zero, or the store cannot be read.
bool IsOn(const char* value);
// Empty once stored, else why not.
QString Set(const char* value, bool on);
// The value goes; empty once done or when there was none, else why not.
QString Clear(const char* value);

}  // namespace switches
