// SPDX-License-Identifier: MIT
#include "camsim/CameraStorage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "res/Limits.h"

namespace camsim {

// Maps slot numbers to card file names and back, and reads the folder afresh on each call, so
// nothing is cached here. Listing and lookup share one rule: names starting with a dot are hidden,
// and only regular files count, with symbolic links not followed.
std::string SlotFileName(int slot) {
  if (slot < 1 || slot > kSlotCount) return {};
  char name[16];
  std::snprintf(name, sizeof name, "%02d.mp3", slot);
  return name;
}

int SlotFromFileName(const std::string& name) {
  // Comparing with the generated names accepts the exact spelling alone: 01.mp3 gives 1, while
  // 1.mp3 gives 0.
  for (int slot = 1; slot <= kSlotCount; ++slot)
    if (name == SlotFileName(slot)) return slot;
  return 0;
}

std::vector<StoredFile> CameraStorage::Files() const {
  std::vector<StoredFile> files;
  DIR* dir = opendir(m_dir.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    files.push_back({entry->d_name, static_cast<uint64_t>(info.st_size)});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
  return files;
}

bool CameraStorage::Has(const std::string& name) const {
  // A NUL would end the path early at c_str(), so a longer name would match the shorter file
  // before it.
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  struct stat info;
  return lstat((m_dir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace camsim
