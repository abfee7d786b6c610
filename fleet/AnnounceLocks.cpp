// SPDX-License-Identifier: MIT
#include "fleet/AnnounceLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/user_folders.h"

namespace {

// A lock file's name from the camera's address: what makes it one camera to every process.
QString LockName(const CameraAddress& camera) {
  QString name = camera.host + u'_' + QString::number(camera.port);
  // A host fe80::1 on port 80 gives fe80__1_80.lock. Replacing the other characters also keeps a
  // slash in the host from leading into another folder.
  for (QChar& c : name)
    if (!c.isLetterOrNumber() && c != u'.' && c != u'-' && c != u'_') c = u'_';
  return name + QStringLiteral(".lock");
}

}  // namespace

QString AnnounceLocks::Folder() {
  const std::string path = platform::UserFilePath(platform::UserFolder::State, "sonvelle/announce");
  return QString::fromStdString(path);
}

QString AnnounceLocks::Take(const QList<CameraAddress>& cameras, int waitMs, bool urgent,
                            const std::function<bool()>& stopping) {
  // Locks from an earlier Take go first, or this object's own descriptors would refuse it the same
  // files.
  Release();
  m_cutIn.clear();
  const QString folder = Folder();
  if (folder.isEmpty())
    return QStringLiteral("no folder for the announcement locks: %1")
        .arg(QString::fromStdString(platform::NoUserFolderText(platform::UserFolder::State)));
  if (!QDir().mkpath(folder))
    return QStringLiteral("the folder %1 for the announcement locks cannot be made").arg(folder);
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QStringList names;
  for (const CameraAddress& camera : cameras) names.append(LockName(camera));
  // Sorted names keep two processes from each holding a lock the other waits for. Duplicates must
  // go because flock treats a second open of one file as a rival, even within this process.
  names.sort();
  names.removeDuplicates();
  // Set once before the loop, so all the locks share one wait: with waitMs 120000, a first lock
  // that comes after 100 s leaves 20 s for the rest.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (const QString& name : names) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      Release();
      return QStringLiteral("the announcement lock %1 cannot be opened (%2)")
          .arg(QFile::decodeName(path), why);
    }
    bool held = false;
    // The lock is tried before the other conditions are looked at, so an urgent call or a waitMs
    // of 0 still gets one attempt.
    while (!(held = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && !urgent && !stopping() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (held) {
      m_fds.push_back(fd);
      continue;
    }
    ::close(fd);
    if (urgent) {
      m_cutIn.append(name.chopped(5));
      continue;
    }
    Release();
    if (stopping()) return QStringLiteral("stopped while waiting for another announcement");
    return QStringLiteral("another announcement still holds camera %1 after %2 s")
        .arg(name.chopped(5))
        .arg(waitMs / 1000.0);
  }
  return {};
}

void AnnounceLocks::Release() {
  // Closing a descriptor drops its flock. The lock files stay on disk, and m_cutIn stays readable.
  for (auto it = m_fds.rbegin(); it != m_fds.rend(); ++it) ::close(*it);
  m_fds.clear();
}
