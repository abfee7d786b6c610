// SPDX-License-Identifier: MIT
// The page's cameras' health, checked every interval while the page shows and the check box is
// ticked, and Play reading Stop while a slot Sonvelle started plays on the rows it acts on.
#include <QCheckBox>
#include <QTreeWidget>
#include <algorithm>

#include "app/DlgMany.h"
#include "app/ManyHealth.h"
#include "inventory/InventoryStore.h"
#include "music/CameraMusic.h"

using namespace res::many;

namespace {

QString HealthCheckText() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(ManyHealthPacing().interval);
  return seconds.count() > 0
             ? QStringLiteral("Check every %1 s").arg(seconds.count())
             : QStringLiteral("Check every %1 ms").arg(ManyHealthPacing().interval.count());
}

}  // namespace

void CDlgMany::MakeHealthCheck() {
  m_healthCheck = new QCheckBox(HealthCheckText(), this);
  m_healthCheck->setObjectName(QStringLiteral("healthCheck"));
  m_healthCheck->setAccessibleName(m_healthCheck->text());
  const QString tip = QStringLiteral(
      "Ask every camera for its music list at this pace and show in State whether it answers");
  m_healthCheck->setToolTip(tip);
  m_healthCheck->setAccessibleDescription(tip);
  m_healthCheck->setChecked(true);
  QObject::connect(m_healthCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      StartHealthChecks();
    else
      StopHealthChecks();
  });
  if (m_table != nullptr)
    QObject::connect(m_table, &QTreeWidget::itemSelectionChanged, this,
                     [this] { UpdatePlayCaptions(); });
}

void CDlgMany::StartHealthChecks() {
  m_healthOn = SetTimer(kHealthTimer, static_cast<uint32_t>(ManyHealthPacing().interval.count()));
}

void CDlgMany::StopHealthChecks() {
  KillTimer(kHealthTimer);
  m_healthOn = false;
  m_health.reset();
}

void CDlgMany::OnHealthTick() {
  if (m_health && !m_health->Ended()) return;  // a slow round: the next starts when it is done
  m_health.reset();
  // The inventory keeps the states from one round to the next: only the cameras it knows (a
  // search keeps each camera it finds) are checked.
  inventory::Inventory known;
  if (!inventory::LoadInventory(&known).ok()) return;
  QStringList keys;
  for (const ManyRow& row : m_grid.Rows())
    if (const QString key = ManyInventoryKey(row.camera);
        !key.isEmpty() && known.Find(key) != nullptr && !keys.contains(key))
      keys << key;
  if (keys.isEmpty()) return;
  MusicMaker makeMusic = [settings = m_settings](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings = settings;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  m_health = std::make_unique<ManyHealth>(keys, std::move(makeMusic),
                                          [this](const health::RoundReport& report) {
                                            PostTask([this, report] { OnHealthReport(report); });
                                          });
}

void CDlgMany::OnHealthReport(const health::RoundReport& report) {
  if (!m_health) return;  // switched off meanwhile
  for (size_t i = 0; i < report.checks.size() && i < report.cameras.size(); ++i) {
    const inventory::Camera& camera = report.cameras[i];
    for (int row = 0; row < m_grid.Size(); ++row) {
      if (ManyInventoryKey(m_grid.Rows()[static_cast<size_t>(row)].camera) !=
          report.checks[i].target.key)
        continue;
      m_grid.SetHealth(row, camera.health, camera.lastSeen);
      m_dirty[static_cast<size_t>(row)] = true;
    }
  }
  Refresh();
  UpdatePlayCaptions();
}

std::vector<int> CDlgMany::ChosenRows() const {
  std::vector<int> rows;
  if (m_table != nullptr)
    for (QTreeWidgetItem* item : m_table->selectedItems())
      if (const int row = m_table->indexOfTopLevelItem(item); m_grid.LoggedIn(row))
        rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CDlgMany::SlotPlaysOn(int slot, const std::vector<int>& rows) const {
  const std::vector<int> all = rows.empty() ? m_grid.RowsIn() : rows;
  for (int row : all)
    if (m_grid.Rows()[static_cast<size_t>(row)].playing == slot) return true;
  return false;
}

void CDlgMany::UpdatePlayCaptions() {
  const std::vector<int> rows = ChosenRows();
  m_playingSlot = 0;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const bool plays = SlotPlaysOn(slot, rows);
    if (plays && m_playingSlot == 0) m_playingSlot = slot;
    const QString caption = plays ? QStringLiteral("Stop") : QStringLiteral("Play");
    if (GetDlgItemText(SlotControlsOf(slot).playButton) != caption)
      SetCaption(SlotControlsOf(slot).playButton, caption);
  }
}
