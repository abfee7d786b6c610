// SPDX-License-Identifier: MIT
#pragma once
// One announcement on a set of cameras, without widgets: the text spoken by espeak-ng and made
// camera-ready, uploaded to one slot of every camera (one shared body), then played on every
// camera that took it, all together. Run blocks; Cancel from any thread.
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/Speech.h"
#include "fleet/CameraAddress.h"
#include "music/ConnectionSettings.h"

class FleetEngine;

namespace deskaudio {

inline constexpr uint32_t kDefaultAnnounceSlot = 5;

struct AnnounceRequest {
  std::string text;
  audio::SpeechOptions speech;
  uint32_t slot = kDefaultAnnounceSlot;
  QList<CameraAddress> cameras;
  ConnectionSettings settings;  // credentials and proxy; each camera's own host and port
  std::string mp3Path;          // where the spoken MP3 is made
};

// What came of one camera: played, or why not, in the words of fleet/OutcomeText.
struct AnnounceRow {
  CameraAddress camera;
  bool played = false;
  QString text;
};

struct AnnounceResult {
  bool spoken = false;
  bool cancelled = false;
  QString error;  // why nothing was sent (speech or reading the MP3); empty otherwise
  std::vector<AnnounceRow> rows;  // in camera order, once the speech was made
};

enum class AnnounceStage { Speaking, Uploading, Playing };

class AnnounceJob {
 public:
  // Where the job is and how far the stage has come (0..1); from the thread that runs it.
  using Progress = std::function<void(AnnounceStage stage, double fraction)>;

  AnnounceResult Run(const AnnounceRequest& request, const Progress& progress);
  void Cancel();

 private:
  std::atomic<bool> m_cancel{false};
  std::mutex m_mutex;  // the engine in flight, for Cancel
  FleetEngine* m_engine = nullptr;
};

// "played" for a row that played; the fixed text shown for it.
QString PlayedText();

}  // namespace deskaudio
