// SPDX-License-Identifier: MIT
#pragma once
// Push to talk on the page for many cameras: the inventory's stream cameras as rows of the
// page, and one live talk to the chosen ones. The talk (the microphone, the credentials, the
// fleet's StreamTalk) runs on a thread of its own; what it tells goes to callbacks on that
// thread, which the page turns into queued calls.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ManyGrid.h"
#include "fleet/StreamTalk.h"
#include "talk/PcmSource.h"
#include "talk/TalkGroup.h"

// The cameras with every stream camera of the inventory added as a row (host of its URL for
// the address, "stream" for the model). A chosen camera whose MAC a stream camera has becomes
// that stream camera. An inventory that cannot be read adds nothing.
std::vector<ManyCamera> WithStreamCameras(std::vector<ManyCamera> cameras);

// Shown while the session opens and runs, for a row.
QString TalkOpeningText();
QString TalkOpenedText(const talk::TalkFormat& format);
// Release is how push to talk ends: a session stopped after sound went out went well.
bool TalkSucceeded(const talk::TalkOutcome& outcome);
// As the command line says it: "talked live, PCMA/8000, 3.2 s", "failed live: no talk track
// (551)".
QString TalkOutcomeText(const talk::TalkOutcome& outcome);

// The meter's fill, 0 to 100, for a level in dBFS (-inf: silence).
int LevelPercent(double dbfs);

class ManyTalk : private talk::TalkObserver {
 public:
  using SourceMaker = std::function<std::unique_ptr<talk::PcmSource>(std::string* why)>;
  // Each runs on the talk's thread; indexes are the cameras'.
  struct Events {
    std::function<void(int index, const talk::TalkFormat& format)> opened;
    // Once per camera, as soon as its session has ended.
    std::function<void(const talk::TalkOutcome& outcome)> ended;
    // Last, once every camera has been told.
    std::function<void()> finished;
  };

  ManyTalk(std::vector<StreamCamera> cameras, SourceMaker makeSource, Events events);
  // Stops and waits for the talk's thread: every opened session has had its TEARDOWN.
  ~ManyTalk() override;
  ManyTalk(const ManyTalk&) = delete;
  ManyTalk& operator=(const ManyTalk&) = delete;

  void Start();
  // Any thread: ends the sound and the sessions; what is opening stops opening.
  void Stop();
  bool Ended() const { return m_ended.load(); }
  // The source's last level in dBFS, for a meter read at its own pace (-inf: none yet).
  double Level() const { return m_level.load(); }

 private:
  void Run();
  void OnOpened(int index, const talk::TalkFormat& format) override;
  void OnEnded(const talk::TalkOutcome& outcome) override;
  void OnLevel(double dbfs) override { m_level = dbfs; }

  const size_t m_count;
  SourceMaker m_makeSource;
  Events m_events;
  std::vector<bool> m_told;  // by camera; the talk's thread only
  std::mutex m_mutex;        // guards m_source against Stop from another thread
  std::unique_ptr<talk::PcmSource> m_source;
  StreamTalk m_talk;
  std::atomic<bool> m_stopped{false};
  std::atomic<bool> m_ended{false};
  std::atomic<double> m_level;
  std::thread m_thread;
};
