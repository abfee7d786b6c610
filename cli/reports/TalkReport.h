// SPDX-License-Identifier: MIT
#pragma once
// The rows of a live talk as the user sees them: a line per stream camera as its session
// ends ("Lobby-2: talked live, PCMU/8000, 3.2 s"), or a JSON object per camera and line, and
// the summary on standard error.
#include <QString>
#include <chrono>
#include <mutex>
#include <vector>

#include "fleet/StreamTalk.h"

struct CommandDescriptor;
class SignalWatch;

class TalkReport : public talk::TalkObserver {
 public:
  // A row that a signal stopped names it, as the watch has it.
  TalkReport(const CommandDescriptor& command, std::vector<StreamCamera> cameras, bool json,
             QString done, const SignalWatch& watch);

  void OnEnded(const talk::TalkOutcome& outcome) override;
  // The summary on standard error. Returns how many cameras did not take the sound whole.
  int Finish();

 private:
  const CommandDescriptor& m_command;
  const std::vector<StreamCamera> m_cameras;
  const bool m_json;
  const QString m_done;
  const std::chrono::steady_clock::time_point m_began;
  const SignalWatch& m_watch;
  std::mutex m_mutex;
  std::vector<CameraOutcome> m_ended;
};

// A row of the talk as one line of JSON (without the newline).
QByteArray TalkJsonLine(const CameraOutcome& row, const StreamCamera& camera,
                        const talk::TalkOutcome& outcome);
// A row as a person reads it; a stop names the signal that came.
QString TalkHumanLine(const CameraOutcome& row, const char* signalName);
