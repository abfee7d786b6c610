// SPDX-License-Identifier: MIT
#pragma once
// One upload on its way to the card: the file's bytes go to a temporary file in the storage
// folder as they arrive, and only a complete, accepted upload is renamed to its slot name.
// The temporary file is locked while it is written, so that a starting simulator can tell a
// live upload from one left behind by a simulator that was killed.
#include <cstddef>
#include <string>

namespace camsim {

class CardUpload {
 public:
  explicit CardUpload(std::string dir) : m_dir(std::move(dir)) {}
  ~CardUpload() { Discard(); }
  CardUpload(const CardUpload&) = delete;
  CardUpload& operator=(const CardUpload&) = delete;

  bool Open(int slot, std::string* error);
  bool IsOpen() const { return m_fd >= 0; }
  bool Write(const char* data, size_t size);
  // Renames the file to its slot name; false with a reason when it cannot be stored.
  bool Commit(std::string* error);
  // Removes the temporary file, if any.
  void Discard();

 private:
  bool Flush();

  std::string m_dir;
  std::string m_temp;
  std::string m_target;
  int m_fd = -1;
  bool m_failed = false;
  int m_errno = 0;
  std::string m_pending;  // a small write buffer
};

// Removes temporary upload files in the folder that no live upload holds; returns how many.
int RemoveStaleUploads(const std::string& dir);

}  // namespace camsim
