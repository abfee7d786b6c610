// SPDX-License-Identifier: MIT
#include "agent/FleetActions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "agent/AgentSetup.h"
#include "agent/SiteCameras.h"
#include "audio/SoundLibrary.h"
#include "fleet/Announcement.h"
#include "fleet/FleetEngine.h"
#include "music/CameraMusic.h"
#include "talk/MemoryPcmSource.h"

namespace agent {

namespace {

// Carries actions out on the cameras and returns one row per camera, in the order given. Run sends
// play and stop to RunEngine, announcements to RunAnnouncement, and sounds to RunSound, which
// plays a copy a camera already holds or uploads it first. Stream cameras have no slot, so they
// are split off and spoken to live. m_onCard remembers which sound was last put on each camera.
// Run uses it without a lock and must not be called from two threads at once; Cancel may come from
// another thread at any time. Results are read from the returned outcomes, so the observer has
// nothing to do.
class QuietObserver : public FleetObserver {
 public:
  void OnCameraEnded(const CameraOutcome&) override {}
};

// The cause is the first that applies: the error text, the note that the camera was not started,
// the detail, or a general sentence. A failed row therefore never has an empty cause.
CameraResult RowOf(const inventory::Camera& camera, const CameraOutcome& outcome) {
  CameraResult row{
      camera.name.isEmpty() ? camera.host : camera.name, MacKey(camera.mac), false, {}};
  row.ok = outcome.end == CameraOutcome::End::Succeeded;
  if (!row.ok) {
    row.cause = !outcome.error.isEmpty() ? outcome.error
                : outcome.end == CameraOutcome::End::NotStarted
                    ? QStringLiteral("not started: the agent is stopping")
                    : outcome.detail;
    if (row.cause.isEmpty()) row.cause = QStringLiteral("the camera did not do it");
  }
  return row;
}

// Also called with a single camera, taking element 0, where one row has to be made up.
std::vector<CameraResult> AllFailed(const std::vector<inventory::Camera>& cameras,
                                    const QString& cause) {
  std::vector<CameraResult> rows;
  for (const inventory::Camera& c : cameras)
    rows.push_back({c.name.isEmpty() ? c.host : c.name, MacKey(c.mac), false, cause});
  return rows;
}

// Keeps the order of the list, so that outcome i can be matched to camera i.
QList<CameraAddress> AddressesOf(const std::vector<inventory::Camera>& cameras) {
  QList<CameraAddress> addresses;
  for (const inventory::Camera& c : cameras) addresses.append(CameraAddress{c.host, c.port});
  return addresses;
}

// The slot cameras and the stream cameras of a list, each with its place in the list.
struct Kinds {
  std::vector<inventory::Camera> slot;
  // slotAt[k] is the place of slot[k] in the full list; the two vectors must grow together.
  std::vector<size_t> slotAt;
  std::vector<inventory::Camera> stream;
  // The same for stream, so each place of the full list is in exactly one of the two index
  // vectors.
  std::vector<size_t> streamAt;
};

// For a slot camera, a stream camera and a slot camera, slotAt is {0, 2} and streamAt is {1}.
// Callers size their rows to the full list and write each result back through these places.
Kinds KindsOf(const std::vector<inventory::Camera>& cameras) {
  Kinds kinds;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const bool stream = inventory::IsStreamCamera(cameras[i]);
    (stream ? kinds.stream : kinds.slot).push_back(cameras[i]);
    (stream ? kinds.streamAt : kinds.slotAt).push_back(i);
  }
  return kinds;
}

// The limit is captured by value, because the maker is stored in a request or plan and called
// after this function has returned.
MusicMaker MakerWith(int32_t timeLimitMs) {
  return [timeLimitMs](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    music.m_settings.m_timeoutMs = timeLimitMs;
    return music;
  };
}

// The agent's side of the announcement flow: the sound is spoken or prepared from the sounds
// folder, with the flow's cancel.
class AgentFrontEnd : public AnnounceFrontEnd {
 public:
  AgentFrontEnd(const Action& action, const FleetSettings& settings, bool prepared)
      : m_action(action), m_settings(settings), m_prepared(prepared) {}
  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>& cancel,
                          const std::function<void(double)>&) override {
    // The caller has already put the sound at the path, so this reports success without touching
    // the file.
    if (m_prepared) return {true, false, {}};
    audio::PrepareOptions options;
    // Lets the preparation see the flow's own cancel flag while it works.
    options.cancel = &cancel;
    audio::PrepareResult r;
    const std::string out = path.toStdString();
    if (m_action.kind == ActionKind::Announce) {
      audio::SpeechOptions speech;
      // A voice named in the action wins over the configured one.
      speech.voice = (m_action.voice.isEmpty() ? m_settings.voice : m_action.voice).toStdString();
      speech.chime = m_action.chime;
      const std::string text = m_action.text.toStdString();
      sonvelle_prepare_speech(&text, &out, &speech, &options, &r);
    } else {
      QString why;
      const QString file = SoundFile(m_settings.sounds, m_action.sound, &why);
      if (file.isEmpty()) return {false, false, why};
      const std::string in = file.toStdString();
      sonvelle_prepare_sound(&in, &out, &options, &r);
    }
    return {r.ok, r.cancelled, QString::fromStdString(r.error)};
  }
  // The stream cameras take the sound made, prepared again as PCM (its loudness is kept).
  std::unique_ptr<talk::PcmSource> SoundForTalk(const QString& path, QString* why) override {
    audio::PcmOptions options;
    audio::PcmResult pcm;
    const std::string in = path.toStdString();
    sonvelle_prepare_pcm(&in, &options, &pcm);
    if (!pcm.ok) {
      *why = QStringLiteral("the sound was not made for live speech: ") +
             QString::fromStdString(pcm.error);
      return nullptr;
    }
    return std::make_unique<talk::MemoryPcmSource>(std::move(pcm.samples), pcm.rate, 1);
  }

 private:
  // Both references are borrowed, so the action and the settings must outlive the front end. Here
  // it is a local of the methods that hold them.
  const Action& m_action;
  const FleetSettings& m_settings;
  const bool m_prepared;  // the sound is at the plan's path already
};

// Gives the hash as hex text, or nothing when the file cannot be read. RunSound takes nothing to
// mean that no camera holds the sound, so each one gets an upload.
QByteArray FileSha256(const QString& path) {
  QFile f(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) return {};
  return hash.result().toHex();
}

}  // namespace

std::vector<CameraResult> FleetActions::Run(const Action& action,
                                            const std::vector<inventory::Camera>& cameras) {
  // Cancelling is final: nothing here clears the flag, so work that comes after it fails at once.
  if (m_cancelled.load()) return AllFailed(cameras, QStringLiteral("the agent is stopping"));
  if (action.kind == ActionKind::Play || action.kind == ActionKind::Stop) {
    // A stream camera has no slot to play or stop: its row says so, the others are served.
    const Kinds kinds = KindsOf(cameras);
    if (kinds.stream.empty()) return RunEngine(action, cameras);
    std::vector<CameraResult> rows(cameras.size());
    // The rows are filled by place, refusals first and the served cameras after, so the answer
    // keeps the order of the command.
    for (size_t k = 0; k < kinds.stream.size(); ++k)
      rows[kinds.streamAt[k]] =
          AllFailed({kinds.stream[k]}, StreamCameraRefusal(kinds.stream[k]))[0];
    if (!kinds.slot.empty()) {
      const std::vector<CameraResult> served = RunEngine(action, kinds.slot);
      for (size_t k = 0; k < served.size() && k < kinds.slotAt.size(); ++k)
        rows[kinds.slotAt[k]] = served[k];
    }
    return rows;
  }
  if (action.kind == ActionKind::Sound) return RunSound(action, cameras);
  std::vector<CameraResult> rows = RunAnnouncement(action, cameras);
  // An announcement overwrites its slot, and a failed one leaves it unknown, so the memory is
  // dropped either way. This matters when announcements and sounds share a slot: the next sound
  // must be uploaded again and not just played.
  for (const inventory::Camera& c : cameras) Remember(c.mac, m_settings.announceSlot, {});
  return rows;
}

// True only when this process put the same bytes into the current sound slot and the inventory
// does not speak against it. After a restart m_onCard is empty and the first sound is uploaded
// again.
bool FleetActions::HoldsAlready(const inventory::Camera& camera, const QByteArray& sha256) const {
  const auto it = m_onCard.find(camera.mac);
  if (it == m_onCard.end() || it->second.slot != m_settings.soundSlot ||
      it->second.sha256 != sha256)
    return false;
  // An upload another program made since, as the inventory records it, replaced ours.
  const auto slot = camera.record.onCard.find(m_settings.soundSlot);
  if (slot == camera.record.onCard.end() || slot->second.sha256 == QString::fromLatin1(sha256))
    return true;
  // With our upload at 10:00, a different sound recorded at 09:00 is older and ours still counts;
  // one recorded at 11:00 means ours is gone. A time that cannot be read counts as newer, which
  // costs an upload but never plays the wrong sound.
  const QDateTime theirs = QDateTime::fromString(slot->second.when, Qt::ISODateWithMs);
  return theirs.isValid() && theirs < it->second.when;
}

// An empty hash means forget, and only if the entry is for that slot, so an announcement in slot 3
// leaves a sound remembered in slot 5. There is one entry per camera: a new one replaces it
// whatever its slot.
void FleetActions::Remember(const QString& mac, uint32_t slot, const QByteArray& sha256) {
  if (sha256.isEmpty()) {
    const auto it = m_onCard.find(mac);
    if (it != m_onCard.end() && it->second.slot == slot) m_onCard.erase(it);
    return;
  }
  m_onCard[mac] = {slot, sha256, QDateTime::currentDateTimeUtc()};
}

// The sound is made once for all cameras and hashed as prepared, since those are the bytes that
// get uploaded. Cameras that hold it play it first, then the others get it; the rows meet again by
// MAC.
std::vector<CameraResult> FleetActions::RunSound(const Action& action,
                                                 const std::vector<inventory::Camera>& cameras) {
  QString why;
  if (SoundFile(m_settings.sounds, action.sound, &why).isEmpty()) return AllFailed(cameras, why);
  // The folder is deleted with this object, so it has to live until RunAnnouncement below is done
  // with the file.
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-agent-XXXXXX"));
  if (!folder.isValid())
    return AllFailed(cameras,
                     QStringLiteral("no private folder for the sound: ") + folder.errorString());
  const QString prepared = folder.filePath(QStringLiteral("sound.mp3"));
  AgentFrontEnd maker(action, m_settings, false);
  const AnnounceSound made = maker.MakeSound(prepared, m_cancelled, {});
  if (!made.ok) {
    return AllFailed(cameras, made.cancelled
                                  ? QStringLiteral("the agent is stopping")
                                  : QStringLiteral("the sound was not made: ") + made.error);
  }
  const QByteArray sha = FileSha256(prepared);
  std::vector<inventory::Camera> have;
  std::vector<inventory::Camera> need;
  // Stream cameras always land in need, because they are never remembered as holding a sound.
  for (const inventory::Camera& c : cameras)
    (!sha.isEmpty() && HoldsAlready(c, sha) ? have : need).push_back(c);
  Action play;
  play.kind = ActionKind::Play;
  play.slot = m_settings.soundSlot;
  std::map<QString, CameraResult> byMac;
  if (!have.empty()) {
    for (const CameraResult& r : RunEngine(play, have)) byMac[r.mac] = r;
  }
  if (!need.empty()) {
    // The path tells RunAnnouncement that the sound is ready and is not to be made a second time.
    const std::vector<CameraResult> sent = RunAnnouncement(action, need, prepared);
    for (size_t i = 0; i < sent.size() && i < need.size(); ++i) {
      byMac[sent[i].mac] = sent[i];
      // Played means the upload went in whole; anything else leaves the slot unknown.
      if (!inventory::IsStreamCamera(need[i]))
        Remember(need[i].mac, m_settings.soundSlot, sent[i].ok ? sha : QByteArray());
    }
  }
  // Rebuilt from the original list, so the split into two groups does not show in the order of the
  // rows.
  std::vector<CameraResult> rows;
  for (const inventory::Camera& c : cameras) {
    const auto it = byMac.find(MacKey(c.mac));
    rows.push_back(it != byMac.end() ? it->second
                                     : AllFailed({c}, QStringLiteral("not carried out"))[0]);
  }
  return rows;
}

// Takes slot cameras only; Run and RunSound split off the stream cameras before they call it.
std::vector<CameraResult> FleetActions::RunEngine(const Action& action,
                                                  const std::vector<inventory::Camera>& cameras) {
  FleetRequest request;
  request.command = action.kind == ActionKind::Play ? FleetCommand::Play : FleetCommand::Stop;
  request.playSlot = action.slot;
  request.timeLimitMs = m_settings.timeLimitMs;
  request.makeMusic = MakerWith(m_settings.timeLimitMs);
  FleetEngine engine(std::move(request), AddressesOf(cameras));
  {
    // The flag is tested and the pointer set under one lock. A Cancel that came earlier is seen in
    // the flag, and one that comes later finds the engine, so none falls in between.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled.load()) engine.Cancel();
    m_engine = &engine;
  }
  QuietObserver observer;
  const std::vector<CameraOutcome> outcomes = engine.Run(observer);
  {
    // The pointer is cleared before the engine goes out of scope, so Cancel cannot reach a
    // destroyed one.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_engine = nullptr;
  }
  std::vector<CameraResult> rows;
  for (size_t i = 0; i < cameras.size(); ++i)
    rows.push_back(i < outcomes.size()
                       ? RowOf(cameras[i], outcomes[i])
                       : AllFailed({cameras[i]}, QStringLiteral("not carried out"))[0]);
  return rows;
}

// Serves announcements and sounds alike: the action's kind picks the slot and the name shown, and
// a prepared path skips the making of the sound. The temporary folder is declared before the
// announcement and so outlives it.
std::vector<CameraResult> FleetActions::RunAnnouncement(
    const Action& action, const std::vector<inventory::Camera>& cameras,
    const QString& preparedPath) {
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-agent-XXXXXX"));
  if (!folder.isValid())
    return AllFailed(cameras,
                     QStringLiteral("no private folder for the sound: ") + folder.errorString());
  // Stream cameras are spoken to live, beside the slot cameras' upload and play.
  const Kinds kinds = KindsOf(cameras);
  AnnouncePlan plan;
  plan.slot = action.kind == ActionKind::Announce ? m_settings.announceSlot : m_settings.soundSlot;
  plan.cameras = AddressesOf(kinds.slot);
  for (const inventory::Camera& c : kinds.stream) plan.live.cameras.push_back(StreamCameraOf(c));
  plan.makeMusic = MakerWith(m_settings.timeLimitMs);
  plan.timeLimitMs = m_settings.timeLimitMs;
  plan.soundPath =
      preparedPath.isEmpty() ? folder.filePath(QStringLiteral("sound.mp3")) : preparedPath;
  plan.shownName =
      action.kind == ActionKind::Announce ? QStringLiteral("the announcement") : action.sound;
  Announcement announcement(std::move(plan));
  {
    // The same handshake with Cancel as in RunEngine, on m_announcement.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled.load()) announcement.Cancel();
    m_announcement = &announcement;
  }
  AgentFrontEnd frontEnd(action, m_settings, !preparedPath.isEmpty());
  const AnnounceResult result = announcement.Run(frontEnd);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_announcement = nullptr;
  }
  // Without a sound no camera was served, so all of them get the same cause.
  if (!result.spoken)
    return AllFailed(cameras, result.cancelled
                                  ? QStringLiteral("the agent is stopping")
                                  : QStringLiteral("the sound was not made: ") + result.error);
  std::vector<CameraResult> rows(cameras.size());
  for (size_t k = 0; k < kinds.slot.size(); ++k) {
    const inventory::Camera& camera = kinds.slot[k];
    CameraResult& row = rows[kinds.slotAt[k]];
    if (k >= result.rows.size()) {
      row = AllFailed({camera}, QStringLiteral("not carried out"))[0];
      continue;
    }
    const AnnounceRow& r = result.rows[k];
    // The row tells of the step that decided: the upload's outcome if that failed, a fixed cause
    // if it went in but play was not asked for, else the play's outcome. So ok means uploaded and
    // played.
    if (!r.Uploaded())
      row = RowOf(camera, r.upload);
    else if (!r.askedToPlay)
      row =
          AllFailed({camera}, QStringLiteral("uploaded, but not played: the agent is stopping"))[0];
    else
      row = RowOf(camera, r.play);
  }
  // The live outcomes come in the order of kinds.stream, apart from the slot rows, and go back to
  // their places through streamAt.
  for (size_t k = 0; k < kinds.stream.size(); ++k)
    rows[kinds.streamAt[k]] =
        k < result.spokenLive.size()
            ? RowOf(kinds.stream[k], result.spokenLive[k])
            : AllFailed({kinds.stream[k]}, QStringLiteral("not carried out"))[0];
  return rows;
}

QString StreamCameraRefusal(const inventory::Camera& camera) {
  return QStringLiteral("%1 is a stream camera: it takes announce and sound, not play or stop")
      .arg(camera.name.isEmpty() ? camera.rtsp : camera.name);
}

// The flag is set under the lock that guards both pointers, which is what makes the tests in
// RunEngine and RunAnnouncement hold. At most one pointer is set at a time, and with neither set
// the flag alone stops the next action.
void FleetActions::Cancel() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_cancelled = true;
  if (m_engine) m_engine->Cancel();
  if (m_announcement) m_announcement->Cancel();
}

}  // namespace agent
