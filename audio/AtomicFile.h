// SPDX-License-Identifier: MIT
#pragma once
// A file written under a temporary name in its target folder and renamed into place when
// whole, so a reader never sees half a file; dropped without a trace otherwise.
#include <string>

namespace audio {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // removes the temporary file unless committed

  bool Create(const std::string& target, std::string* error);
  int fd() const { return m_fd; }
  // Empties the temporary file for another try.
  bool Restart(std::string* error);
  // Flushes, closes and renames; the file gets the usual mode for new files (umask).
  bool Commit(std::string* error);
  const std::string& temporaryPath() const { return m_temporary; }

 private:
  int m_fd = -1;
  std::string m_target;
  std::string m_temporary;
};

// Copies a whole file to target through an AtomicFile.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* error);

}  // namespace audio
