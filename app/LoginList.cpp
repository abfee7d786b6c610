// SPDX-License-Identifier: MIT
// The music list asked for after a login: slots whose file the camera already
// holds can be played without uploading again. It is an extra, so a failure
// says nothing, and it never holds the window.
#include "app/SlotTable.h"
#include "app/SonvelleDlg.h"
#include "res/ResourceIds.h"

void CSonvelleDlg::StartLoginList() {
  // An earlier login's answer no longer counts.
  m_loginList.reset();
  const QString host = GetDlgItemText(res::mainwindow::kIpEdit);
  const int32_t port = GetDlgItemInt(res::mainwindow::kPortEdit, nullptr, true);
  if (!MayAskHost(host)) return;
  // The window's own settings keep their camera until an upload changes them.
  ConnectionSettings settings = m_music.m_settings;
  settings.m_cameraHost = host;
  settings.m_cameraPort = port;
  const uint64_t id = ++m_loginListId;
  m_loginList = std::make_unique<MusicListFetch>(
      settings, kLoginListTimeLimitMs,
      [this, id, host, port](const MusicListFetch::Answer& answer) {
        PostTask([this, id, host, port, answer] { OnLoginList(id, host, port, answer); });
      });
  if (!m_loginList->Started()) m_loginList.reset();
}

void CSonvelleDlg::OnLoginList(uint64_t fetchId, const QString& host, int32_t port,
                               const MusicListFetch::Answer& answer) {
  // Another login or an upload has come since: theirs is the newer word.
  if (m_loginList == nullptr || fetchId != m_loginListId) return;
  m_loginList.reset();
  if (!answer.fetched) return;
  // Play and Stop go to m_cameraHost: a "Stop" shown for another camera must still reach it.
  const bool sameCamera = m_cameraHost == host && m_cameraPort == port;
  if (m_isPlaying != 0 && !sameCamera) return;
  // The buttons now speak of this camera, so Play must go to it too.
  m_cameraHost = host;
  m_cameraPort = port;
  for (const SlotControls& row : kSlotTable) {
    EnableDlgItem(row.playButton, ListHoldsSlot(answer.list, static_cast<uint32_t>(row.slot)));
  }
}
