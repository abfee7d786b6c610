#include "camsim/CameraStorage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "music/MusicSlots.h"

namespace camsim {

std::string SlotFileName(int slot) {
  if (slot < 1 || slot > kSlotCount) return {};
  char name[16];
  std::snprintf(name, sizeof name, "%02d.mp3", slot);
  return name;
}

int SlotFromFileName(const std::string& name) {
  for (int slot = 1; slot <= kSlotCount; ++slot)
    if (name == SlotFileName(slot)) return slot;
  return 0;
}

bool CameraStorage::StoreSlot(int slot, const char* data, size_t size, std::string* error) const {
  const std::string target = SlotFileName(slot);
  if (target.empty()) {
    *error = "no such slot";
    return false;
  }
  std::string temp = m_dir + "/.upload-" + target + "-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = std::string("cannot create a file in the storage folder: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok) fchmodat(AT_FDCWD, temp.c_str(), 0644, 0);
  if (ok && rename(temp.c_str(), (m_dir + "/" + target).c_str()) != 0) ok = false;
  if (!ok) {
    *error = std::string("cannot store the file: ") + std::strerror(errno);
    unlink(temp.c_str());
  }
  return ok;
}

std::vector<StoredFile> CameraStorage::Files() const {
  std::vector<StoredFile> files;
  DIR* dir = opendir(m_dir.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({entry->d_name, static_cast<uint64_t>(info.st_size)});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
  return files;
}

bool CameraStorage::Has(const std::string& name) const {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  struct stat info;
  return lstat((m_dir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace camsim
