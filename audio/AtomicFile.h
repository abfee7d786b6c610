// SPDX-License-Identifier: MIT
#pragma once
// A file written under a temporary name in its target folder and renamed into place when
// whole, so a reader never sees half a file; dropped without a trace otherwise. The
// temporary name carries this process's pid, so the next writer removes what a killed one
// left (platform/store/owned_file.h).
#include <string>

#include "platform/store/owned_file.h"

namespace audio {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Create(const std::string& target, std::string* error);
  int fd() const { return m_file.fd(); }
  // Empties the temporary file for another try.
  bool Restart(std::string* error);
  // Flushes, closes and renames; the file gets the usual mode for new files (umask).
  bool Commit(std::string* error);
  const std::string& temporaryPath() const { return m_file.temporaryPath(); }

 private:
  platform::owned_file::Replacement m_file;  // removes the temporary file unless committed
};

// Copies a whole file to target through an AtomicFile.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* error);

}  // namespace audio
