// SPDX-License-Identifier: MIT
#pragma once
// One camera's SD card: a folder holding the slot files. Nothing is ever written
// outside it, and a file only appears under its final name once it is complete (CardUpload).
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

struct StoredFile {
  std::string name;
  uint64_t size = 0;
};

class CameraStorage {
 public:
  explicit CameraStorage(std::string dir) : m_dir(std::move(dir)) {}

  const std::string& Dir() const { return m_dir; }
  // Visible files (no hidden or temporary ones), sorted by name.
  std::vector<StoredFile> Files() const;
  // A plain file name (no '/', not hidden) that is stored.
  bool Has(const std::string& name) const;

 private:
  std::string m_dir;
};

// "%02d.mp3" for slots 1 to 5; empty for any other number.
std::string SlotFileName(int slot);
// The slot whose file name this is, or 0.
int SlotFromFileName(const std::string& name);

}  // namespace camsim
