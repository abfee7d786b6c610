// SPDX-License-Identifier: MIT
#pragma once
// The rows of a fleet command as the user sees them: a JSON object per camera and line, a
// line per camera as it ends, or on a terminal live lines for the cameras in flight under
// the ended ones; and the summary on standard error.
#include <QList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/options/MusicOptions.h"
#include "fleet/FleetObserver.h"

class SignalWatch;

// Where a camera that a signal stopped stood: "stopped by SIGINT; uploaded: ...".
QString StoppedText(MusicCommand command, const QList<uint32_t>& entrySlots,
                    const CameraOutcome& outcome, const char* signalName);

class FleetReport : public FleetObserver {
 public:
  enum class Mode { Json, Live, Lines };

  FleetReport(MusicCommand command, Mode mode, const MusicOptions& options,
              const QList<CameraAddress>& cameras, const SignalWatch& watch);

  void OnCameraStarted(int camera) override;
  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override;
  void OnEntryEnded(int camera, int entry, bool uploaded) override;
  void OnCameraEnded(const CameraOutcome& outcome) override;
  // Live mode: redraws the lines of the cameras in flight and the total line.
  void OnWaiting() override;
  // Clears the live lines and writes the summary to standard error; signalName is null
  // unless a signal stopped the run. Returns how many cameras did not succeed.
  int Finish(const char* signalName);
  // The cameras that succeeded, by their index in the job, in the order they ended.
  std::vector<int> Succeeded() const;

 private:
  // What a camera in flight shows on its live line.
  struct Live {
    enum Phase { kWaiting, kSending, kListing };
    std::atomic<bool> inFlight{false};
    std::atomic<int> phase{kWaiting};
    std::atomic<int> entry{0};  // upload: the entry being sent or listed after
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> total{0};
    std::atomic<uint64_t> earlierBytes{0};  // upload: bytes of the entries already ended
    std::atomic<int64_t> startedMs{0};      // since the run began
  };

  void PrintRow(const CameraOutcome& o);
  QString HumanLine(const CameraOutcome& o) const;
  void EraseLive();
  void DrawLive();
  QString TotalLine() const;

  const MusicCommand m_command;
  const Mode m_mode;
  const MusicOptions& m_options;
  const QList<CameraAddress>& m_cameras;
  const SignalWatch& m_watch;
  const FleetClock::time_point m_began;
  const std::unique_ptr<Live[]> m_live;

  mutable std::mutex m_mutex;  // everything below, and standard output
  int m_done = 0;
  int m_succeeded = 0;
  std::vector<int> m_succeededIndex;
  uint64_t m_bytes = 0;
  int m_drawn = 0;                           // live lines on the screen below the ended ones
  std::vector<CameraOutcome> m_unsucceeded;  // kept for the summary, in the order they ended
  int m_answers = 0;
  FleetClock::time_point m_firstAnswer;
  FleetClock::time_point m_lastAnswer;
};
