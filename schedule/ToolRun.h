// SPDX-License-Identifier: MIT
#pragma once
// Runs a helper program (systemd-analyze, systemctl) from an argument vector, never through
// a shell, and waits for it at most a time limit.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace schedule {

struct ToolRun {
  bool started = false;
  bool missing = false;   // not started because there is no such program
  bool timedOut = false;  // it was killed at the time limit
  int exitCode = -1;      // -1 unless it ended by itself
  QByteArray out;
  QByteArray err;

  bool Succeeded() const { return started && !timedOut && exitCode == 0; }
  // "PROGRAM ARGS: why" for a message, with the tool's own first error line.
  QString Failure(const QString& program, const QStringList& args) const;
};

inline constexpr int kDefaultToolTimeLimitMs = 20000;

ToolRun RunTool(const QString& program, const QStringList& args, int timeLimitMs);

}  // namespace schedule
