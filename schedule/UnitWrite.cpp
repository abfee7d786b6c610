// SPDX-License-Identifier: MIT
#include "schedule/UnitWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace schedule {

namespace {

// Puts a service unit and its timer on disk as a pair. WriteUnitPair makes the folder, has Stage
// write both units in full under temporary names, gives an existing service a second name, then
// renames the service and after it the timer into place. The Staged records carry the state
// between the steps: a non-empty temporary is a file still to be removed, so Drop can run on
// success and failure alike. CheckUnitSize stands apart and WriteUnitPair does not call it, so a
// caller that wants the limit kept calls it first.
QString Cause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

ScheduleStatus Failed(const QString& path, const char* what, int error) {
  // The three texts go in through one arg call, so a percent sign followed by a digit in the path
  // is not taken for another placeholder.
  return ScheduleStatus::Fail(
      ScheduleError::WriteFailed,
      QStringLiteral("%1 could not be %2: %3").arg(path, QLatin1String(what), Cause(error)));
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A unit's bytes under a hidden name beside it (never listed as a schedule), whole on disk.
struct Staged {
  QString path;
  QByteArray temporary;  // empty once renamed or removed
};

ScheduleStatus Stage(const UnitBytes& unit, Staged* staged) {
  staged->path = unit.path;
  const QFileInfo info(unit.path);
  // For /a/b/x.timer the template is /a/b/.x.timer.XXXXXX. Staying in the target's own folder
  // keeps the later rename on one file system, where it replaces the target in a single step.
  QByteArray name =
      Native(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
  // mkostemp overwrites the six X's in name itself, so name holds the real file name only after
  // this call.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Failed(unit.path, "written", errno);
  staged->temporary = name;
  int error = 0;
  const char* at = unit.bytes.constData();
  qsizetype left = unit.bytes.size();
  // write may take fewer bytes than asked: of 10000 bytes it may take 4096, and the next turn
  // offers the remaining 5904. An empty unit skips the loop.
  while (left > 0 && error == 0) {
    const ssize_t n = ::write(fd, at, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for the cause.
      error = n < 0 ? errno : EIO;
      break;
    }
    at += n;
    left -= n;
  }
  // Units are read by the user manager and by people: the usual mode of a config file.
  if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
  // The bytes must be on disk before the rename, or a crash could leave the final name on an empty
  // or partial file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is closed even after an error, and the first error is the one kept for the
  // message.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  ::unlink(staged->temporary.constData());
  staged->temporary.clear();
  return Failed(unit.path, "written", error);
}

void Drop(Staged* staged) {
  if (!staged->temporary.isEmpty()) ::unlink(staged->temporary.constData());
  staged->temporary.clear();
}

// The renames reach the disk too, so that a crash leaves the pair as the folder shows it.
void FlushFolder(const QString& path) {
  const int fd = ::open(Native(QFileInfo(path).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The units are already in place by now, so a folder that cannot be opened is not reported as a
  // failed write.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The limit itself is allowed: 262144 bytes pass and 262145 are refused.
ScheduleStatus CheckUnitSize(const UnitBytes& unit) {
  if (unit.bytes.size() <= kMaxUnitFileBytes) return {};
  return ScheduleStatus::Fail(
      ScheduleError::BadAction,
      QStringLiteral("%1 would be %2 bytes, more than the %3 a unit may have: use fewer or "
                     "shorter camera names, groups or text")
          .arg(QFileInfo(unit.path).fileName())
          .arg(unit.bytes.size())
          .arg(kMaxUnitFileBytes));
}

ScheduleStatus WriteUnitPair(const UnitBytes& service, const UnitBytes& timer) {
  const QString folder = QFileInfo(service.path).absolutePath();
  if (!QDir().mkpath(folder)) {
    return ScheduleStatus::Fail(ScheduleError::WriteFailed,
                                QStringLiteral("the folder %1 could not be made").arg(folder));
  }
  Staged stagedService;
  Staged stagedTimer;
  ScheduleStatus status = Stage(service, &stagedService);
  if (status.Ok()) status = Stage(timer, &stagedTimer);

  // A second name for the old service, so that it can be put back without writing a byte.
  const QByteArray servicePath = Native(service.path);
  QByteArray keep;
  // For a new service keep stays empty, which later selects removing the service instead of
  // putting an old one back.
  if (status.Ok() && QFileInfo::exists(service.path)) {
    keep = servicePath + ".keep-" + QByteArray::number(::getpid());
    ::unlink(keep.constData());
    if (::link(servicePath.constData(), keep.constData()) != 0) {
      status = Failed(service.path, "kept for putting back", errno);
      // No second name was made, so there is none to remove at the end.
      keep.clear();
    }
  }
  if (status.Ok()) {
    if (::rename(stagedService.temporary.constData(), servicePath.constData()) != 0) {
      status = Failed(service.path, "put in place", errno);
    } else {
      // The temporary name no longer exists after the rename; clearing it keeps Drop from
      // unlinking it.
      stagedService.temporary.clear();
      if (::rename(stagedTimer.temporary.constData(), Native(timer.path).constData()) != 0) {
        status = Failed(timer.path, "put in place", errno);
        // Renaming the second name over the new service restores the old one in one step and uses
        // that name up, so keep is cleared.
        if (!keep.isEmpty() && ::rename(keep.constData(), servicePath.constData()) == 0)
          keep.clear();
        else if (keep.isEmpty())
          ::unlink(servicePath.constData());
      } else {
        stagedTimer.temporary.clear();
      }
    }
  }
  if (!keep.isEmpty()) ::unlink(keep.constData());
  Drop(&stagedService);
  Drop(&stagedTimer);
  if (status.Ok()) FlushFolder(service.path);
  return status;
}

}  // namespace schedule
