// SPDX-License-Identifier: MIT
#pragma once
// PATH narrowed, for one test, to a private folder that holds links to only the named real
// programs (and any scripts the test writes there); the old PATH comes back at the end.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/audio/SoundFiles.h"

namespace audiotest {

class ProgramsOnly {
 public:
  explicit ProgramsOnly(std::initializer_list<const char*> programs) {
    const char* old = std::getenv("PATH");
    m_old = old ? old : "";
    for (const char* name : programs) {
      for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string real = std::string(dir) + "/" + name;
        if (::access(real.c_str(), X_OK) != 0) continue;
        std::filesystem::create_symlink(real, m_dir / name);
        break;
      }
    }
    setenv("PATH", m_dir.path().c_str(), 1);
  }
  ~ProgramsOnly() { setenv("PATH", m_old.c_str(), 1); }
  ProgramsOnly(const ProgramsOnly&) = delete;
  ProgramsOnly& operator=(const ProgramsOnly&) = delete;
  const TempDir& dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::string m_old;
};

}  // namespace audiotest
