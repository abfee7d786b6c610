// SPDX-License-Identifier: MIT
#pragma once
// One camera's part of a fleet job: a CameraMusic and a request control of its own, its chain
// of requests, and what came of it as a row of data.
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

 private:
  void RunUpload(CameraOutcome* out);
  void RunList(CameraOutcome* out);
  void RunPlay(CameraOutcome* out);
  void RunStop(CameraOutcome* out);
  // Records the last request's status and, when it failed, why.
  bool Ended(int32_t result, CameraOutcome* out);

  const FleetRequest& m_request;
  int m_index;
  CameraAddress m_camera;
  FleetObserver& m_observer;
  http::RequestControl m_control;
  CameraMusic m_music;
};

// The lines of a music list reply (LF or CR LF), as the camera sent them.
QStringList MusicListLines(const QString& musicList);
