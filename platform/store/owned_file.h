// SPDX-License-Identifier: MIT
#pragma once
// The one way this program keeps a file of its own (the settings store, the inventory, reports,
// prepared sounds): found without following anything a stranger planted, read without hanging,
// changed under a lock and replaced whole by rename, or left exactly as it was. Plain C++, no
// toolkit, so the finder library and the sound code use it too.
//
// A store path that is a symbolic link is followed to the file it names, and that file is what
// is read and replaced (the link stays a link); the lock is the named path's own, beside the
// link in its folder, so a link into another folder never makes a file appear there.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::owned_file {

enum class Fault {
  None,
  Missing,       // no file there (a missing store reads as empty)
  Dangling,      // a link to nothing
  Loop,          // a loop of links
  NotRegular,    // a FIFO, device, socket or folder where a file should be
  UnsafeFolder,  // a folder that other users may change
  TooLarge,
  ReadOnly,  // its owner took the write permission away
  Busy,      // the lock stayed taken past the wait
  Io,        // a read, write, flush or rename failed
};

// text names the file or folder and the cause, as a whole sentence without a subject before it.
struct Outcome {
  Fault fault = Fault::None;
  std::string path;
  std::string text;
  bool ok() const { return fault == Fault::None; }
};

// Where a path's bytes live, and where its lock goes.
struct Place {
  std::string named;  // as given
  std::string file;   // named, or the file a link leads to
  std::string lock;   // named + ".lock", in the named path's own folder
};

struct LocateOptions {
  bool makeFolders = true;   // the named path's missing folders are made, mode 0700
  bool checkFolders = true;  // both folders (the name's and the file's) must be safe
};

// Resolves named into *place. A missing file is not a fault here; anything but a regular file
// there is (Fault::NotRegular, named at once, never opened).
Outcome Locate(const std::string& named, const LocateOptions& options, Place* place);

// Whoever may change a folder may swap the files in it: a folder writable by group or others is
// refused unless it is sticky (others cannot remove or rename what is ours) and belongs to this
// user or to root, as /tmp does.
Outcome CheckFolder(const std::string& folder);

// The whole of a regular file, opened without blocking so that a FIFO cannot hang the reader.
// A missing file is Fault::Missing with an empty *out.
Outcome ReadWhole(const std::string& file, size_t maxBytes, std::string* out);

// The owner's write bit decides, not access(): a process that could write anyway (root) still
// leaves alone a file its owner marked read-only. A missing file is fine.
Outcome RefuseReadOnly(const std::string& file);

// A lock file held across processes: opened with O_NOFOLLOW, created 0600 when missing, and
// used only when it is a regular file of this user with one name.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock();
  // waitMs < 0 waits as long as it takes.
  Outcome Take(const std::string& path, bool exclusive, int waitMs);

 private:
  int m_fd = -1;
};

enum class Mode {
  Private,      // 0600: the user's own settings and cameras
  Usual,        // 0666 less the umask, as for any new file
  KeepOrUsual,  // an existing file's permissions, else Usual
};

// A file written under a temporary name beside its target and renamed into place when whole.
// The name carries the writer's pid (TARGET.tmp-PID-XXXXXX), so that the next writer can tell a
// dead writer's leftover from a live one's work; the destructor removes it unless committed.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  // Removes the leftovers of dead writers of target, then makes the temporary file.
  Outcome Begin(const std::string& target, Mode mode);
  int fd() const { return m_fd; }
  const std::string& temporaryPath() const { return m_temporary; }
  Outcome Write(std::string_view bytes);
  // Empties the temporary file for another try.
  Outcome Restart();
  // Flushes the file, renames it over the target and, when lasting, flushes the folder so that
  // the rename itself survives a crash. On failure nothing of it is left.
  Outcome Commit(bool lasting = true);
  void Abandon();

 private:
  int m_fd = -1;
  mode_t m_mode = 0600;
  std::string m_target;
  std::string m_temporary;
};

// Replacement in one call: bytes become file's whole content, or file stays as it was.
Outcome ReplaceWhole(const std::string& file, std::string_view bytes, Mode mode,
                     bool lasting = true);

// Removes the temporary files of target whose writer is gone (and that belong to this user).
void SweepLeftovers(const std::string& target);

// The folder part of path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace platform::owned_file
