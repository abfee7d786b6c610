// SPDX-License-Identifier: MIT
#pragma once
// What came of one camera's part of a fleet job, as a row of data: the CLI prints it as a line
// or a JSON object, a desktop page shows it in its grid.
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>

#include "fleet/CameraAddress.h"
#include "http/RequestControl.h"

using FleetClock = std::chrono::steady_clock;

struct CameraOutcome {
  enum class End { Succeeded, Failed, Stopped, NotStarted };
  int index = 0;  // in the job's camera list
  CameraAddress camera;
  // Who the camera is, where an inventory knows it; empty strings when unknown.
  QString name;
  QString mac;
  QString model;
  End end = End::NotStarted;
  uint32_t slot = 0;  // 0: no slot (list, stop)
  int32_t status = 0;
  uint64_t bytes = 0;        // upload: body bytes sent; list: bytes of the list received
  int64_t ms = 0;            // wall time of the chain
  QString error;             // why the failed request failed (OutcomeText); empty when none failed
  QString detail;            // for a human: what was done, or what failed where
  QStringList list;          // list: the camera's lines
  bool listCapped = false;   // list: the answer filled the reading's cap (no Content-Length)
  bool listHadNul = false;   // list: a NUL byte hid what followed it
  QList<uint32_t> uploaded;  // upload: slots stored, in order
  bool answered = false;     // the last request got an HTTP answer (any status)
  http::RequestCause cause = http::RequestCause::None;  // of the last request
  FleetClock::time_point answeredAt;
};
