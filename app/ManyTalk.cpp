// SPDX-License-Identifier: MIT
#include "app/ManyTalk.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/ManyHealth.h"
#include "inventory/InventoryStore.h"
#include "inventory/StreamAddress.h"

namespace {

// The meter shows the top 60 dB of the source: below it a voice reads as silence.
constexpr double kMeterFloorDb = -60.0;

// Builds a row from the inventory alone. The address comes from the stream URL when that parses,
// else from the inventory's own host, so that a row with a bad URL still shows where the camera
// is.
ManyCamera StreamRow(const inventory::Camera& known) {
  ManyCamera camera;
  camera.name = known.name;
  camera.mac = known.mac;
  QString host;
  uint16_t port = inventory::kDefaultRtspPort;
  if (!inventory::RtspUrlProblem(known.rtsp, &host, &port).isEmpty()) host = known.host;
  // The port is shown only when it is not the default: host "door" with port 8554 reads
  // "door:8554".
  camera.ip =
      port == inventory::kDefaultRtspPort ? host : QStringLiteral("%1:%2").arg(host).arg(port);
  camera.model = QStringLiteral("stream");
  camera.address = CameraAddress{host, port};
  camera.groups.clear();
  for (const QString& group : known.groups) camera.groups << group;
  camera.rtsp = known.rtsp;
  camera.credentialsFile = known.credentialsFile;
  return camera;
}

}  // namespace

// Takes the list by value and returns it extended; the rows already there keep their places, so
// new stream cameras come after them.
std::vector<ManyCamera> WithStreamCameras(std::vector<ManyCamera> cameras) {
  inventory::Inventory inventory;
  if (!inventory::LoadInventory(&inventory).ok()) return cameras;
  for (const inventory::Camera& known : inventory.cameras()) {
    if (!inventory::IsStreamCamera(known)) continue;
    ManyCamera row = StreamRow(known);
    bool chosen = false;
    for (ManyCamera& camera : cameras) {
      // Without a MAC there is nothing to match on, so such a row is always appended. The loop
      // does not stop at a match: several rows with the same key all become the stream camera.
      if (row.mac.isEmpty() || ManyInventoryKey(camera) != ManyInventoryKey(row)) continue;
      // The search found the camera that the inventory reaches by its stream.
      camera.rtsp = row.rtsp;
      camera.credentialsFile = row.credentialsFile;
      camera.model = row.model;
      // What was known of the camera's slots does not carry over to a row now treated as a stream.
      camera.knownSounds = {};
      chosen = true;
    }
    // The row may be moved from only here, after the comparisons above have finished with it.
    if (!chosen) cameras.push_back(std::move(row));
  }
  return cameras;
}

QString TalkOpeningText() { return QStringLiteral("opening a talk session..."); }

QString TalkOpenedText(const talk::TalkFormat& format) {
  return QStringLiteral("talking live, %1").arg(QString::fromStdString(format.Name()));
}

// A stop before any packet went out does not count: Stopped with 0 packets is no success, with 1
// it is.
bool TalkSucceeded(const talk::TalkOutcome& outcome) {
  return outcome.end == talk::TalkOutcome::End::Succeeded ||
         (outcome.end == talk::TalkOutcome::End::Stopped && outcome.packets > 0);
}

QString TalkOutcomeText(const talk::TalkOutcome& outcome) {
  if (!TalkSucceeded(outcome)) return TalkDetail(outcome, QStringLiteral("talked live"));
  // The end is changed in a copy, so that a talk ended by release is worded as a success and the
  // caller's outcome stays as it was.
  talk::TalkOutcome talked = outcome;
  talked.end = talk::TalkOutcome::End::Succeeded;
  return TalkDetail(talked, QStringLiteral("talked live"));
}

// Maps -60..0 dBFS linearly to 0..100 and clamps outside that. Infinities and NaN give 0, which
// also covers the level before any sound.
int LevelPercent(double dbfs) {
  if (!std::isfinite(dbfs) || dbfs <= kMeterFloorDb) return 0;
  if (dbfs >= 0.0) return 100;
  // For -45 dBFS: (-45 + 60) * 100 / 60 = 25.
  return static_cast<int>(std::lround((dbfs - kMeterFloorDb) * 100.0 / -kMeterFloorDb));
}

// The count is taken before the cameras are moved into m_talk. That holds because members are
// initialized in the order the class declares them, with m_count first; keep it so when reordering
// them.
ManyTalk::ManyTalk(std::vector<StreamCamera> cameras, SourceMaker makeSource, Events events)
    : m_count(cameras.size()),
      m_makeSource(std::move(makeSource)),
      m_events(std::move(events)),
      m_told(m_count, false),
      m_talk(StreamTalkPlan{std::move(cameras)}),
      m_level(-std::numeric_limits<double>::infinity()) {}

// Must not run on the talk's thread, for instance straight from a callback, since a thread cannot
// join itself. Callbacks may still come while this waits.
ManyTalk::~ManyTalk() {
  Stop();
  if (m_thread.joinable()) m_thread.join();
}

// One object is one talk: the thread stays joinable until the destructor, so a second call does
// nothing, even after the talk has ended.
void ManyTalk::Start() {
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

// The flag is set before the lock is taken. So either this finds the source and stops it, or Run
// stores the source later and sees the flag itself.
void ManyTalk::Stop() {
  m_stopped = true;
  m_talk.Cancel();
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_source) m_source->Stop();
}

void ManyTalk::Run() {
  // Opening the microphone may wait on the sound server: here, off the page's thread.
  std::string why;
  std::unique_ptr<talk::PcmSource> source;
  // If stopped already, the microphone is not opened at all and why stays empty, so the cameras
  // are not reported as failed below.
  if (!m_stopped) source = m_makeSource(&why);
  if (source) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_source = std::move(source);
      // A Stop that came while the source was being made found m_source null; it is made good
      // here.
      if (m_stopped) m_source->Stop();
    }
    (void)m_talk.Run(*m_source, *this);
  }
  // The cameras not heard of: no microphone, or released before their sessions began.
  for (size_t i = 0; i < m_count; ++i) {
    // Each index is offered again, and OnEnded drops those already told, so only the rest are
    // reported.
    talk::TalkOutcome outcome;
    outcome.index = static_cast<int>(i);
    if (!why.empty()) {
      outcome.end = talk::TalkOutcome::End::Failed;
      outcome.error = why;
    }
    OnEnded(outcome);
  }
  // The flag follows the callback, so Ended() turns true only once finished has returned.
  if (m_events.finished) m_events.finished();
  m_ended = true;
}

void ManyTalk::OnOpened(int index, const talk::TalkFormat& format) {
  if (index >= 0 && static_cast<size_t>(index) < m_count && m_events.opened)
    m_events.opened(index, format);
}

// Lets through the first outcome of each camera and drops repeats and indexes out of range, which
// is what allows Run to report every camera at the end.
void ManyTalk::OnEnded(const talk::TalkOutcome& outcome) {
  const auto camera = static_cast<size_t>(outcome.index);
  if (outcome.index < 0 || camera >= m_count || m_told[camera]) return;
  m_told[camera] = true;
  if (m_events.ended) m_events.ended(outcome);
}
