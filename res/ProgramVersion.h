// SPDX-License-Identifier: MIT
#pragma once
// The text every program prints for --version, so the three agree.
#include <cstdio>

#include "res/Version.h"

namespace res {

inline void PrintProgramVersion(std::FILE* out, const char* program) {
  std::fprintf(out, "%s %s\n%s\nLicense: MIT\n", program, SONVELLE_VERSION, SONVELLE_COPYRIGHT);
}

}  // namespace res
