// SPDX-License-Identifier: MIT
#include "schedule/UnitFolder.h"

#include <QFile>
#include <QFileInfo>

#include "platform/user_folders.h"
#include "schedule/UnitText.h"

namespace schedule {

namespace {

// Far beyond any unit we write; a larger file is not ours and is not read whole.
constexpr qint64 kMaxUnitBytes = 1 << 20;

}  // namespace

QString UserUnitFolder() {
  return QFile::decodeName(QByteArray::fromStdString(
      platform::UserFilePath(platform::UserFolder::Config, "systemd/user")));
}

UnitRead ReadUnit(const QString& path) {
  UnitRead read;
  const QFileInfo info(path);
  // exists() follows links, so a dangling link needs the second test: it must count as not ours
  // rather than absent, or a new unit could be written over it.
  if (!info.exists() && !info.isSymLink()) return read;
  read.state = UnitState::NotOurs;
  QFile file(path);
  if (!info.isFile() || info.size() > kMaxUnitBytes || !file.open(QIODevice::ReadOnly)) return read;
  const QByteArray bytes = file.read(kMaxUnitBytes);
  const QString text = QString::fromUtf8(bytes);
  if (IsOurUnit(text)) {
    read.state = UnitState::Ours;
    read.text = text;
  }
  return read;
}

// Does not check whose file it is: callers establish that first through ReadUnit or IsLinkToTimer.
// Given a link, it removes the link and not its target; a path that is already gone is a failure.
ScheduleStatus RemoveUnit(const QString& path) {
  QFile file(path);
  if (!file.remove()) {
    return ScheduleStatus::Fail(
        ScheduleError::WriteFailed,
        QStringLiteral("%1 could not be removed: %2").arg(path, file.errorString()));
  }
  return {};
}

QString WantsLinkPath(const QString& folder, const QString& timerFileName) {
  return folder + QStringLiteral("/timers.target.wants/") + timerFileName;
}

bool IsLinkToTimer(const QString& linkPath, const QString& timerFileName) {
  const QFileInfo info(linkPath);
  // Compares only the last part of the target, which need not exist, so a link left dangling by a
  // deleted timer still matches.
  return info.isSymLink() && QFileInfo(info.symLinkTarget()).fileName() == timerFileName;
}

}  // namespace schedule
