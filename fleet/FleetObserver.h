// SPDX-License-Identifier: MIT
#pragma once
// What a fleet job tells whoever shows it. Every call but OnWaiting comes from a worker
// thread, several at once: an observer keeps its own lock. camera is the index in the job's
// camera list; entry is the index in FleetRequest::uploads.
#include <QString>
#include <cstdint>

#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"

class FleetObserver {
 public:
  virtual ~FleetObserver() = default;

  // The camera's chain begins (its CameraMusic is made, its first request about to go out).
  virtual void OnCameraStarted(int camera) { (void)camera; }
  // Upload: bytes of the entry's body sent so far, of total.
  virtual void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) {
    (void)camera;
    (void)entry;
    (void)sent;
    (void)total;
  }
  // Upload: the entry was stored, or failed and ends the camera's chain.
  virtual void OnEntryEnded(int camera, int entry, bool uploaded) {
    (void)camera;
    (void)entry;
    (void)uploaded;
  }
  // Upload: the music list after the entry was read; when it was not, why (OutcomeText).
  virtual void OnEntryListed(int camera, int entry, bool fetched, const QString& why) {
    (void)camera;
    (void)entry;
    (void)fetched;
    (void)why;
  }
  // Upload: whether the camera's music list names the slot's file (its Play state).
  virtual void OnPlayState(int camera, uint32_t slot, bool enabled) {
    (void)camera;
    (void)slot;
    (void)enabled;
  }
  // Once per camera of the job, whatever came of it (NotStarted too, after a Cancel).
  virtual void OnCameraEnded(const CameraOutcome& outcome) = 0;
  // On the thread that runs the job, about every FleetEngine::kWaitingEvery while cameras
  // are in flight: a terminal redraws its live lines here.
  virtual void OnWaiting() {}
};
