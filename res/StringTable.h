// SPDX-License-Identifier: MIT
#pragma once
// The program's string resources.
#include <QString>

namespace res {

// The string with that number; empty when there is none.
QString LoadString(int id);

}  // namespace res
