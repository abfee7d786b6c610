// SPDX-License-Identifier: MIT
#include "app/ManyHealth.h"

#include "inventory/CameraFields.h"

ManyHealthPace& ManyHealthPacing() {
  static ManyHealthPace pace;
  return pace;
}

QString ManyInventoryKey(const QString& mac) {
  QString key;
  return inventory::NormaliseMac(inventory::JoinedMac(mac), &key) ? key : QString();
}

QString ManyInventoryKey(const ManyCamera& camera) {
  // A stream camera no search has matched is known by its URL, as the inventory keys it.
  if (camera.mac.isEmpty() && IsStreamCamera(camera)) return camera.rtsp;
  return ManyInventoryKey(camera.mac);
}

namespace {

health::MonitorSettings RoundSettings(QStringList keys, MusicMaker makeMusic) {
  const ManyHealthPace& pace = ManyHealthPacing();
  health::MonitorSettings settings;
  settings.keys = std::move(keys);
  settings.interval = pace.interval;
  settings.offlineAfter = pace.offlineAfter;
  // A round ends well before the next tick; the page follows the addresses it was given.
  settings.check.spread = pace.interval / 2;
  settings.check.makeMusic = std::move(makeMusic);
  settings.searchEvery = std::chrono::milliseconds(0);
  return settings;
}

}  // namespace

ManyHealth::ManyHealth(QStringList keys, MusicMaker makeMusic, Reported reported)
    : m_reported(std::move(reported)),
      m_monitor(RoundSettings(std::move(keys), std::move(makeMusic))) {
  m_monitor.Start(*this, 1);
}

ManyHealth::~ManyHealth() { m_monitor.Stop(); }

void ManyHealth::OnRoundEnded(const health::RoundReport& report) {
  if (m_reported) m_reported(report);
  m_ended = true;
}
