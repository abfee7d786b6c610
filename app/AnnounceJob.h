// SPDX-License-Identifier: MIT
#pragma once
// The desktop's announcement: the text spoken by espeak-ng and made camera-ready here, then
// the shared announcement flow (fleet/Announcement) on the dialog's cameras, with a text per
// camera for its table. Run blocks; Cancel from any thread.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/Speech.h"
#include "fleet/Announcement.h"
#include "fleet/CameraAddress.h"
#include "music/ConnectionSettings.h"

namespace deskaudio {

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

class AnnounceJob {
 public:
  // Where the job is and how far the stage has come (0..1); from the thread that runs it.
  using Progress = std::function<void(AnnounceStage stage, double fraction)>;

  AnnounceResult Run(const AnnounceRequest& request, const Progress& progress);
  void Cancel();

 private:
  std::mutex m_mutex;  // the announcement in flight, and whether it was cancelled
  bool m_cancelled = false;
  Announcement* m_running = nullptr;
};

// "played" for a row that played; the fixed text shown for it.
QString PlayedText();
// The table's text for one camera's part.
QString RowText(const ::AnnounceRow& row);

}  // namespace deskaudio
