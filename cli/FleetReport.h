// SPDX-License-Identifier: MIT
#pragma once
// The rows of a fleet command as the user sees them: a JSON object per camera and line, a
// line per camera as it ends, or on a terminal live lines for the cameras in flight under
// the ended ones; and the summary on standard error.
#include <QList>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cli/FleetChain.h"

class FleetReport {
 public:
  enum class Mode { Json, Live, Lines };

  FleetReport(MusicCommand command, Mode mode, const MusicOptions& options,
              const QList<CameraAddress>& cameras, const LiveSlot* live, int liveCount,
              FleetClock::time_point began);

  // From any thread, once per camera.
  void Finished(const CameraOutcome& outcome);
  // Live mode: redraws the lines of the cameras in flight and the total line.
  void Redraw();
  // Clears the live lines and writes the summary to standard error; signalName is null
  // unless a signal stopped the run. Returns how many cameras did not succeed.
  int Finish(const char* signalName);
  // Where a camera that a signal stopped stood: "stopped by SIGINT; uploaded: ...".
  QString StoppedText(const CameraOutcome& o, const char* signalName) const;

 private:
  void PrintRow(const CameraOutcome& o);
  QString HumanLine(const CameraOutcome& o) const;
  void EraseLive();
  void DrawLive();
  QString TotalLine() const;

  const MusicCommand m_command;
  const Mode m_mode;
  const MusicOptions& m_options;
  const QList<CameraAddress>& m_cameras;
  const LiveSlot* m_live;
  const int m_liveCount;
  const FleetClock::time_point m_began;

  std::mutex m_mutex;  // everything below, and standard output
  int m_done = 0;
  int m_succeeded = 0;
  uint64_t m_bytes = 0;
  int m_drawn = 0;                           // live lines on the screen below the ended ones
  std::vector<CameraOutcome> m_unsucceeded;  // kept for the summary, in the order they ended
  int m_answers = 0;
  FleetClock::time_point m_firstAnswer;
  FleetClock::time_point m_lastAnswer;
};
