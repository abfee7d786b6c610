// SPDX-License-Identifier: MIT
#pragma once
// One lock file per camera in the user's state folder, so that two announcements to the same
// camera never talk over each other, whichever processes make them: the second waits, for a
// bounded time, until the first has ended.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "fleet/CameraAddress.h"

inline constexpr int kAnnounceLockWaitMs = 120000;

class AnnounceLocks {
 public:
  AnnounceLocks() = default;
  AnnounceLocks(const AnnounceLocks&) = delete;
  AnnounceLocks& operator=(const AnnounceLocks&) = delete;
  ~AnnounceLocks() { Release(); }

  // $XDG_STATE_HOME/sonvelle/announce (platform/user_folders.h); empty when the user has none.
  static QString Folder();

  // Takes every camera's lock, in one order for every process, waiting up to waitMs for each
  // one another holds. Empty when all are held, else why not (those taken are let go). Urgent
  // waits for none: a camera whose lock another holds is cut in on, and the rest are taken.
  // stopping is asked while it waits: true ends the wait, with nothing held.
  QString Take(const QList<CameraAddress>& cameras, int waitMs, bool urgent,
               const std::function<bool()>& stopping);
  void Release();
  // Cameras an urgent announcement cut in on.
  const QStringList& cutIn() const { return m_cutIn; }

 private:
  std::vector<int> m_fds;
  QStringList m_cutIn;
};
