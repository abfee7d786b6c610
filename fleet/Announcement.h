// SPDX-License-Identifier: MIT
#pragma once
// One announcement on a set of cameras, the same for every front end: the sound made by the
// front end (spoken and made camera-ready its own way), one shared body uploaded into one slot
// of every camera, then played together on every camera that took it, at the address where it
// took it. Run blocks; Cancel from any thread. The front end draws every stage itself.
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "fleet/AnnounceLocks.h"
#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"
#include "fleet/FleetRequest.h"
#include "fleet/StreamTalk.h"
#include "music/MusicSlots.h"

class FleetEngine;

// The last slot is kept for announcements, so that the music in the others stays; a schedule
// written without a slot and the desktop dialog's first choice both take it.
inline constexpr uint32_t kDefaultAnnounceSlot = kSlotCount;

// How long the cameras that took the announcement wait for one still uploading, once every
// camera has started and none has ended for this long; the late one plays when it is ready.
inline constexpr int kAnnounceLateWaitMs = 3000;

// Resuming: the slots that played before are started again once the announcement has ended.
enum class AnnounceStage { Speaking, Uploading, Playing, Resuming };

// What making the sound came to.
struct AnnounceSound {
  bool ok = false;
  bool cancelled = false;
  QString error;  // why not, for the user
};

struct AnnouncePlan {
  uint32_t slot = kDefaultAnnounceSlot;
  QList<CameraAddress> cameras;  // or those the front end's TakeCameras gives
  MusicMaker makeMusic;          // every setting but each camera's host and port
  int32_t timeLimitMs = kDefaultTimeoutMs;
  int jobs = 0;       // cameras uploaded to at a time; 0: the engine's default
  QString soundPath;  // where the front end makes the sound, read from there once
  QString shownName;  // how messages name the upload's file; empty: soundPath
  // What was playing starts again once the announcement's length has passed.
  bool resume = true;
  // Cuts in on cameras another announcement holds, instead of waiting for it.
  bool urgent = false;
  int lockWaitMs = kAnnounceLockWaitMs;
  // >= 0: the cameras that took it play without waiting longer than this for a late one
  // (kAnnounceLateWaitMs), a late one on its own when ready; < 0: all play once every upload
  // has ended, one stage after the other (a terminal's live lines).
  int lateWaitMs = -1;
  // A camera that makes no progress this long fails alone (FleetRequest::stallMs).
  int32_t stallMs = kDefaultStallMs;
  // Stream cameras, which take the same sound live while the others upload and play it.
  StreamTalkPlan live = [] {
    StreamTalkPlan plan;
    plan.done = QStringLiteral("spoken live");
    return plan;
  }();
};

// One camera's part, in camera order.
struct AnnounceRow {
  CameraOutcome upload;  // its camera is where it was last asked
  bool askedToPlay = false;
  bool late = false;        // asked after the others had been, once its upload ended
  CameraOutcome play;       // when askedToPlay
  uint32_t resumeSlot = 0;  // the slot playing before, as the front end knew it; 0: none
  bool askedToResume = false;
  CameraOutcome resumed;  // when askedToResume
  bool Uploaded() const { return upload.end == CameraOutcome::End::Succeeded; }
  bool Played() const { return askedToPlay && play.end == CameraOutcome::End::Succeeded; }
  bool Resumed() const { return askedToResume && resumed.end == CameraOutcome::End::Succeeded; }
};

struct AnnounceResult {
  bool spoken = false;            // the sound was made
  bool readable = true;           // false: the sound made could not be read back, nothing was sent
  bool cancelled = false;         // Cancel, or the front end stopped it
  bool tookCameras = true;        // false: the front end's TakeCameras ended the announcement
  QString error;                  // why the sound was not made, or the cameras not taken
  bool busy = false;              // another announcement held a camera past the wait
  int64_t lengthMs = -1;          // the announcement's, from its file; -1 unknown
  QStringList cutIn;              // cameras an urgent announcement cut in on
  std::vector<AnnounceRow> rows;  // once cameras were asked
  std::vector<CameraOutcome> spokenLive;  // the plan's stream cameras, once they were asked
  int Took() const;
  int Played() const;
};

// What a front end gives the flow and hears from it. Every call comes from the thread that
// runs the announcement, except what a stage's engine tells its observer.
class AnnounceFrontEnd {
 public:
  virtual ~AnnounceFrontEnd() = default;
  // Makes the camera-ready sound at path; cancel is set by Cancel. progress takes 0..1.
  virtual AnnounceSound MakeSound(const QString& path, const std::atomic<bool>& cancel,
                                  const std::function<void(double)>& progress) = 0;
  // The cameras, asked once the sound is made (after the time speaking took, a search is
  // fresh); false ends the announcement, the front end having said why.
  virtual bool TakeCameras(QList<CameraAddress>* cameras) {
    (void)cameras;
    return true;
  }
  // The slot that plays on a camera before the announcement, as the front end knows it, to
  // start again when the announcement has ended; 0 when none.
  virtual uint32_t PlayingSlot(const CameraAddress& camera) {
    (void)camera;
    return 0;
  }
  // The loudness offset (dB) the camera's sound is prepared with; 0 takes the sound made.
  virtual int LoudnessOffset(const CameraAddress& camera) {
    (void)camera;
    return 0;
  }
  // Makes the sound again at path, its loudness moved by offsetDb, for the cameras of that
  // offset; asked once per offset other than 0, before anything is sent.
  virtual AnnounceSound MakeSoundAt(int offsetDb, const QString& path,
                                    const std::atomic<bool>& cancel) {
    (void)offsetDb;
    (void)path;
    (void)cancel;
    AnnounceSound none;
    none.error = QStringLiteral("this front end makes no sound for a loudness offset");
    return none;
  }
  // Where the announcement is, and how far the stage has come (0..1).
  virtual void OnStage(AnnounceStage stage, double fraction) {
    (void)stage;
    (void)fraction;
  }
  // Runs a stage's engine to its end and returns each camera's last row, in the engine's
  // camera order. By default the upload's bytes are told through OnStage.
  virtual std::vector<CameraOutcome> RunStage(AnnounceStage stage, FleetEngine& engine);
  // The front end's own stop came (a signal): no further stage starts.
  virtual bool Stopped() const { return false; }
  // The sound made at path, read as PCM for the stream cameras; null, with why, when not.
  virtual std::unique_ptr<talk::PcmSource> SoundForTalk(const QString& path, QString* why);
  // Hears each stream camera's session end, from the talk's own thread.
  virtual talk::TalkObserver& TalkHeard();
};

class Announcement {
 public:
  explicit Announcement(AnnouncePlan plan) : m_plan(std::move(plan)) {}
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;

  AnnounceResult Run(AnnounceFrontEnd& frontEnd);
  // Stops the making of the sound and the requests in flight; no further stage starts.
  void Cancel();

 private:
  std::vector<CameraOutcome> RunStage(AnnounceFrontEnd& frontEnd, AnnounceStage stage,
                                      FleetEngine& engine);
  bool Stopping(const AnnounceFrontEnd& frontEnd) const;
  // The slot cameras' part, the stream cameras' talk started beside it once the sound is made.
  AnnounceResult RunSlotCameras(AnnounceFrontEnd& frontEnd);
  void StartLive(AnnounceFrontEnd& frontEnd, AnnounceResult* result);
  // Until the announcement's length has passed since it was played, or a stop.
  void WaitForEnd(const AnnounceFrontEnd& frontEnd, int64_t lengthMs,
                  std::chrono::steady_clock::time_point since) const;
  // Plays on the cameras as they are ready while the upload goes on (lateWaitMs >= 0).
  std::vector<CameraOutcome> UploadAndPlay(AnnounceFrontEnd& frontEnd, FleetEngine& upload,
                                           const FleetRequest& play, AnnounceResult* result);
  // Asks rows (by index into result->rows) to play at the cameras given; late ones are marked.
  void PlayRows(AnnounceFrontEnd& frontEnd, const FleetRequest& play,
                const std::vector<size_t>& rows, const QList<CameraAddress>& cameras, bool late,
                AnnounceResult* result);
  void Resume(AnnounceFrontEnd& frontEnd, const FleetRequest& play, AnnounceResult* result);

  const AnnouncePlan m_plan;
  std::atomic<bool> m_cancel{false};
  std::mutex m_mutex;  // the engines in flight, for Cancel
  std::vector<FleetEngine*> m_engines;
  std::unique_ptr<StreamTalk> m_live;  // while the stream cameras are talked to
  std::chrono::steady_clock::time_point m_lastPlayed;
};
