// SPDX-License-Identifier: MIT
#pragma once
// The agent's actions through the fleet engine every front end shares: play and stop as a fleet
// job, announce and sound as the announcement flow (the sound made here, one shared body
// uploaded into one slot, then played together). No camera request is written here.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>

#include "agent/Dispatcher.h"

class FleetEngine;
class Announcement;

namespace agent {

struct FleetSettings {
  QString sounds;  // the sounds folder
  uint32_t soundSlot = 5;
  uint32_t announceSlot = 5;
  QString voice = QStringLiteral("en");
  int32_t timeLimitMs = 60000;  // per camera request
};

// "NAME is a stream camera: it takes announce and sound, not play or stop".
QString StreamCameraRefusal(const inventory::Camera& camera);

class FleetActions : public ActionRunner {
 public:
  explicit FleetActions(FleetSettings settings) : m_settings(std::move(settings)) {}
  std::vector<CameraResult> Run(const Action& action,
                                const std::vector<inventory::Camera>& cameras) override;
  void Cancel() override;

 private:
  std::vector<CameraResult> RunEngine(const Action& action,
                                      const std::vector<inventory::Camera>& cameras);
  std::vector<CameraResult> RunAnnouncement(const Action& action,
                                            const std::vector<inventory::Camera>& cameras,
                                            const QString& preparedPath = {});
  // Sound: prepared once; cameras whose sound slot holds those bytes from the agent's own
  // upload (and no later upload the inventory knows of) only play it, the others get it first.
  std::vector<CameraResult> RunSound(const Action& action,
                                     const std::vector<inventory::Camera>& cameras);
  bool HoldsAlready(const inventory::Camera& camera, const QByteArray& sha256) const;
  // What an upload into slot left on the camera: the bytes' hash, or nothing known.
  void Remember(const QString& mac, uint32_t slot, const QByteArray& sha256);

  struct OnCard {
    uint32_t slot = 0;
    QByteArray sha256;  // lower-case hex of the bytes the agent uploaded
    QDateTime when;     // UTC
  };
  const FleetSettings m_settings;
  std::map<QString, OnCard> m_onCard;  // by MAC; only the dispatcher's worker uses it
  std::atomic<bool> m_cancelled{false};
  std::mutex m_mutex;  // what is in flight, for Cancel
  FleetEngine* m_engine = nullptr;
  Announcement* m_announcement = nullptr;
};

}  // namespace agent
