// SPDX-License-Identifier: MIT
#pragma once
// One camera, as the music commands have always shown it: a line per upload and Play state
// on standard output (a progress line on a terminal's standard error), the list's lines, or
// "playing slot K" and "stopped"; and on failure one message on standard error.
#include <mutex>
#include <optional>

#include "cli/options/MusicOptions.h"
#include "fleet/FleetObserver.h"

class SignalWatch;

class SingleCameraReport : public FleetObserver {
 public:
  SingleCameraReport(MusicCommand command, const MusicOptions& options, bool showProgress);

  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override;
  void OnEntryEnded(int camera, int entry, bool uploaded) override;
  void OnEntryListed(int camera, int entry, bool fetched, const QString& why) override;
  void OnPlayState(int camera, uint32_t slot, bool enabled) override;
  void OnCameraEnded(const CameraOutcome& outcome) override;
  // Says how the command ended and returns its exit status.
  int Finish(const SignalWatch& watch);

 private:
  const MusicCommand m_command;
  const MusicOptions& m_o;
  const bool m_showProgress;
  std::mutex m_mutex;  // m_outcome, and standard output
  std::optional<CameraOutcome> m_outcome;
};
