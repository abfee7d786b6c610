// SPDX-License-Identifier: MIT
// The page for many cameras and the announcement: what a slot holds before one goes in, the
// rows it played on afterwards, and leaving while a job runs.
#include "app/DlgMany.h"
#include "platform/ui/DialogSeam.h"

using namespace platform::ui;
using namespace res::many;

QStringList CDlgMany::SlotHolds(uint32_t slot) const {
  QStringList lines;
  for (int row : m_grid.RowsIn()) {
    const QString held = m_grid.HeldText(row, slot);
    if (held.isEmpty()) continue;
    const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
    lines << QStringLiteral("%1: %2").arg(camera.name.isEmpty() ? camera.ip : camera.name, held);
  }
  return lines;
}

void CDlgMany::ShowAnnouncement(uint32_t slot, const QString& text,
                                const QList<CameraAddress>& cameras) {
  if (slot < 1 || slot > static_cast<uint32_t>(kSlotCount)) return;
  bool any = false;
  for (int row = 0; row < m_grid.Size(); ++row) {
    const CameraAddress& address = m_grid.Rows()[static_cast<size_t>(row)].camera.address;
    for (const CameraAddress& played : cameras) {
      if (played.host != address.host || played.port != address.port) continue;
      m_grid.SetAnnounced(row, slot, text);
      m_grid.SetPlaying(row, static_cast<int>(slot));
      m_dirty[static_cast<size_t>(row)] = true;
      any = true;
    }
  }
  if (!any) return;
  Refresh();
  // The cameras play the announcement now: the slot's Play stops it.
  UpdatePlayCaptions();
}

bool CDlgMany::MayLeave() {
  if (!JobRunning()) return true;
  return MessageBox(this, QStringLiteral("A job is running: stop it and leave?"), windowTitle(),
                    MB_YESNO | MB_ICONQUESTION) == IDYES;
}
