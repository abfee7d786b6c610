// SPDX-License-Identifier: MIT
#pragma once
// The fleet's part for stream cameras: the inventory's cameras made talk targets (credentials
// read from each camera's file or the environment, never from the command line), one talk
// group for all of them, and a row per camera as the front ends print a fleet job's rows.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fleet/CameraOutcome.h"
#include "talk/PcmSource.h"
#include "talk/TalkGroup.h"

namespace inventory {
struct Camera;
}

struct StreamCamera {
  QString name;  // how rows name it; empty: its URL
  QString mac;
  QString url;              // rtsp://HOST[:PORT]/PATH
  QString credentialsFile;  // empty: SONVELLE_RTSP_USER / SONVELLE_RTSP_PASSWORD
};

StreamCamera StreamCameraOf(const inventory::Camera& camera);

struct StreamTalkPlan {
  std::vector<StreamCamera> cameras;
  talk::Transport transport = talk::Transport::Tcp;
  int32_t requestMs = talk::kDefaultRequestMs;
  int32_t stallMs = talk::kDefaultStallMs;
  // How a row says the sound went: "talked live", or "spoken live" for an announcement.
  QString done = QStringLiteral("talked live");
};

// "talked live, PCMA/8000, 3.2 s"; a failure or a stop says where it stood.
QString TalkDetail(const talk::TalkOutcome& outcome, const QString& done);
// The camera's row of a talk, as a fleet job's row: its host and port from the URL, slot 0,
// the last RTSP status, the payload bytes sent, the error as the session named it.
CameraOutcome TalkRow(int index, const StreamCamera& camera, const talk::TalkOutcome& outcome,
                      const QString& done);

class StreamTalk {
 public:
  explicit StreamTalk(StreamTalkPlan plan) : m_plan(std::move(plan)) {}
  ~StreamTalk();  // a talk Started and not waited for is cancelled and waited for
  StreamTalk(const StreamTalk&) = delete;
  StreamTalk& operator=(const StreamTalk&) = delete;

  // Sends the source to every camera whose credentials could be read; the others fail alone
  // before anything starts. The observer hears of each camera by its index in the plan. The
  // rows are in the plan's order. Call once.
  std::vector<CameraOutcome> Run(talk::PcmSource& source, talk::TalkObserver& observer);
  // Run on a thread of its own, beside the caller's other work (an announcement's uploads),
  // the source kept until the end; Wait returns its rows.
  void Start(std::unique_ptr<talk::PcmSource> source, talk::TalkObserver& observer);
  std::vector<CameraOutcome> Wait();
  // Start's thread has ended: Wait returns at once.
  bool Finished() const { return m_finished.load(); }
  const StreamTalkPlan& Plan() const { return m_plan; }
  // From any thread: ends the sending, each opened session still getting its TEARDOWN.
  void Cancel();
  bool Cancelled() const { return m_cancelled.load(); }

 private:
  const StreamTalkPlan m_plan;
  std::atomic<bool> m_cancelled{false};
  std::mutex m_mutex;  // the group in flight, for Cancel
  talk::TalkGroup* m_group = nullptr;
  std::unique_ptr<talk::PcmSource> m_source;  // Start's
  std::thread m_thread;
  std::atomic<bool> m_finished{false};
  std::vector<CameraOutcome> m_rows;  // Start's, once its thread has ended
};
