// SPDX-License-Identifier: MIT
#pragma once
// One camera's part of a fleet command: a CameraMusic and a request control of its own, its
// chain of requests, and what came of it as a row of data.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "cli/MusicOptions.h"
#include "music/CameraMusic.h"
#include "music/UploadJob.h"

using FleetClock = std::chrono::steady_clock;

// What a camera in flight shows on its live line; one per worker, reused camera after camera.
struct LiveSlot {
  enum Phase { kWaiting, kSending, kListing };
  std::atomic<int> camera{-1};  // index in the set; -1 while the worker has none
  std::atomic<int> phase{kWaiting};
  std::atomic<int> entry{0};  // upload: the entry being sent or listed after
  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> total{0};
  std::atomic<uint64_t> earlierBytes{0};  // upload: bytes of the camera's entries already ended
  std::atomic<int64_t> startedMs{0};      // since the run began
};

struct CameraOutcome {
  enum class End { Succeeded, Failed, Stopped, NotStarted };
  int index = 0;
  CameraAddress camera;
  End end = End::NotStarted;
  uint32_t slot = 0;  // 0: no slot (list, stop)
  int32_t status = 0;
  uint64_t bytes = 0;        // upload: body bytes sent; list: bytes of the list received
  int64_t ms = 0;            // wall time of the chain
  QString error;             // why the failed request failed (OutcomeText); empty when none failed
  QString detail;            // for the human line: what was done, or what failed where
  QStringList list;          // list: the camera's lines
  QList<uint32_t> uploaded;  // upload: slots stored, in order
  bool answered = false;     // the last request got an HTTP answer (any status)
  FleetClock::time_point answeredAt;
};

// What every camera's chain shares, read-only while the workers run.
struct FleetWork {
  MusicCommand command = MusicCommand::List;
  const MusicOptions* options = nullptr;
  const SharedBodyJob* uploads = nullptr;  // upload only
  std::function<CameraMusic(const CameraAddress&)> makeMusic;
  FleetClock::time_point began;
};

class CameraChain {
 public:
  // Everything the camera's requests need is made here, before any of them goes out.
  CameraChain(const FleetWork& work, int index, const CameraAddress& camera, LiveSlot* live);
  CameraChain(const CameraChain&) = delete;
  CameraChain& operator=(const CameraChain&) = delete;

  http::RequestControl* Control() { return &m_control; }
  CameraOutcome Run();

 private:
  void RunUpload(CameraOutcome* out);
  void RunList(CameraOutcome* out);
  void RunPlay(CameraOutcome* out);
  void RunStop(CameraOutcome* out);
  // Records the last request's status and, when it failed, why.
  bool Ended(int32_t result, CameraOutcome* out);
  QString Outcome() const;

  const FleetWork& m_work;
  int m_index;
  CameraAddress m_camera;
  LiveSlot* m_live;
  http::RequestControl m_control;
  CameraMusic m_music;
};
