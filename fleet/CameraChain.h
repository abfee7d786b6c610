// SPDX-License-Identifier: MIT
#pragma once
// One camera's part of a fleet job: a CameraMusic and a request control of its own, its chain
// of requests, and what came of it as a row of data.
#include <atomic>

#include "fleet/CameraOutcome.h"
#include "fleet/FleetObserver.h"
#include "fleet/FleetRequest.h"
#include "http/RequestControl.h"
#include "music/CameraMusic.h"

class CameraChain {
 public:
  // Everything the camera's requests need is made here, before any of them goes out.
  CameraChain(const FleetRequest& request, int index, const CameraAddress& camera,
              FleetObserver& observer);
  CameraChain(const CameraChain&) = delete;
  CameraChain& operator=(const CameraChain&) = delete;

  http::RequestControl* Control() { return &m_control; }
  CameraOutcome Run();
  // From any thread: the camera made no progress for stallMs; its request in flight ends and
  // the row says why, as a failure, not a cancel.
  void Stall(int32_t stallMs);

 private:
  void RunUpload(CameraOutcome* out);
  void RunList(CameraOutcome* out);
  void RunPlay(CameraOutcome* out);
  void RunStop(CameraOutcome* out);
  // Records the last request's status and, when it failed, why.
  bool Ended(int32_t result, CameraOutcome* out);
  // Why the last request failed: its own cause, or the stall that ended it.
  QString FailureText(const QString& usual) const;

  const FleetRequest& m_request;
  int m_index;
  CameraAddress m_camera;
  FleetObserver& m_observer;
  http::RequestControl m_control;
  CameraMusic m_music;
  std::atomic<int32_t> m_stalledMs{0};  // set before the control is cancelled
};

// "made no progress for N s": a camera's part ended by its stall limit.
QString StallText(int32_t stallMs);

// The lines of a music list reply (LF or CR LF), as the camera sent them.
QStringList MusicListLines(const QString& musicList);
