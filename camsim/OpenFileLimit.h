// SPDX-License-Identifier: MIT
#pragma once
// The open-file budget of the simulator: each camera holds a listening socket and, while it
// serves, a socket and a card file per connection; the limit is raised to fit, or the count
// refused.
#include <string>

namespace camsim {

struct FileBudget {
  long limit = 0;       // the soft limit in force afterwards
  int connections = 0;  // connections served at once, all cameras together
};

// Open files that `count` cameras need at the least.
long OpenFilesNeeded(int count);
// Raises the soft limit towards what `count` cameras need (never past the hard limit);
// false with a message when even the hard limit is too low.
bool RaiseOpenFileLimit(int count, FileBudget* budget, std::string* error);

}  // namespace camsim
