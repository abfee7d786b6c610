// SPDX-License-Identifier: MIT
// The page's "Identify": the cameras that are in say their names one after the other on
// ManyIdentify's thread; each row's result tells how it went, as the refresh timer finds it.
#include "app/DlgMany.h"
#include "res/ResourceIds.h"

void CDlgMany::OnIdentify() {
  if (m_job || m_identify) return;
  std::vector<ManyIdentify::Camera> cameras;
  for (int row : m_grid.RowsIn()) {
    const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
    if (IsStreamCamera(camera)) continue;  // no slot to say its name from
    cameras.push_back({row, camera.name.isEmpty() ? camera.ip : camera.name, camera.address});
    m_grid.SetResult(row, true, QStringLiteral("waiting to say its name"), {});
    m_dirty[static_cast<size_t>(row)] = true;
  }
  if (cameras.empty()) return;
  m_identify =
      std::make_unique<ManyIdentify>(std::move(cameras), m_settings, kManyIdentifyGapMs,
                                     [this] { PostTask([this] { OnIdentifyFinished(); }); });
  m_identify->Start();
  SetTimer(kRefreshTimer, kRefreshMs);
  Refresh();
  EnableControls();
}

void CDlgMany::TakeIdentified() {
  if (!m_identify) return;
  for (const ManyIdentify::Said& said : m_identify->Take()) {
    m_grid.SetResult(said.row, said.played, said.text, said.text);
    m_dirty[static_cast<size_t>(said.row)] = true;
  }
}

void CDlgMany::OnIdentifyFinished() {
  if (!m_identify) return;  // Back came first
  TakeIdentified();
  m_identify.reset();
  Refresh();
  KillTimer(kRefreshTimer);
  EnableControls();
  if (!m_listWanted.empty()) {
    FleetRequest list;
    list.command = FleetCommand::List;
    StartJob(std::move(list), std::exchange(m_listWanted, {}));
  }
}
