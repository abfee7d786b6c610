// SPDX-License-Identifier: MIT
#include "cli/running/HealthCheckRun.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "cli/commands/Commands.h"
#include "cli/options/MusicOptions.h"
#include "cli/reports/Messages.h"
#include "cli/running/SignalWatch.h"
#include "fleet/OutcomeText.h"
#include "fleet/ShownText.h"
#include "health/HealthMonitor.h"
#include "health/HealthText.h"
#include "inventory/CameraJson.h"

namespace {

using health::CheckedCamera;
using health::RoundReport;

// Runs health rounds over cameras of the inventory and prints each round as a table or as JSON
// lines. RunHealthCheck hands a CheckReport to the monitor, which reports each round through
// OnRoundEnded; the rows are printed there and two flags are kept, from which Failed gives the
// exit status once Run has returned. A lock keeps one round's flags and output together. A signal
// cancels the monitor, and its status then takes the place of the rounds' result.
class CheckReport : public health::HealthObserver {
 public:
  CheckReport(bool json, int rounds) : m_json(json), m_rounds(rounds) {}

  void OnRoundEnded(const RoundReport& report) override {
    std::lock_guard lock(m_mutex);
    if (!report.error.isEmpty()) {
      SayToUser(kCamerasCommand, report.error);
      m_failed = true;
    }
    // Starts anew each round, while m_failed stays set: a camera that fails in round 1 and answers
    // in round 2 leaves success, but an error in round 1 still ends in failure.
    m_anyFailed = false;
    for (size_t i = 0; i < report.checks.size(); ++i) {
      const CheckedCamera& row = report.checks[i];
      // A camera that was not checked counts as failed, the same as one that did not pass.
      if (!row.check || !row.check->ok) m_anyFailed = true;
    }
    // Moves are printed in table mode only, so that JSON output stays one object per line.
    for (const inventory::AddressChange& moved : report.moved)
      if (!m_json)
        std::printf("moved %s: %s:%u -> %s:%u\n", moved.mac.toLocal8Bit().constData(),
                    ShownText(moved.oldHost).toLocal8Bit().constData(), unsigned(moved.oldPort),
                    ShownText(moved.newHost).toLocal8Bit().constData(), unsigned(moved.newPort));
    if (m_json)
      PrintJson(report);
    else
      PrintTable(report);
    // A round's rows reach a pipe or file now, not when the buffer fills during a later round.
    std::fflush(stdout);
  }

  bool Failed() const { return m_failed || m_anyFailed; }

 private:
  // Where the camera was checked: a stream camera's URL, a slot camera's HOST:PORT.
  static QString Where(const health::CheckTarget& target) {
    return target.streamUrl.isEmpty() ? CameraText(target.address) : target.streamUrl;
  }

  void PrintJson(const RoundReport& report) const {
    // checks and cameras are read by the same index, so entry i of both must be the same camera.
    for (size_t i = 0; i < report.checks.size(); ++i) {
      const CheckedCamera& row = report.checks[i];
      const inventory::Camera& camera = report.cameras[i];
      const QString error = row.check ? row.outcome.error : QStringLiteral("not checked");
      // No comma stands between the error and the health text, so the latter has to bring its own.
      std::printf(
          "{\"round\":%d,\"camera\":%s,\"name\":%s,\"mac\":%s,\"ok\":%s,\"error\":%s%s,"
          "\"last_seen\":%s}\n",
          report.round, inventory::JsonString(Where(row.target)).constData(),
          inventory::JsonString(camera.name).constData(),
          inventory::JsonString(camera.mac).constData(),
          row.check && row.check->ok ? "true" : "false", inventory::JsonString(error).constData(),
          inventory::HealthToJson(camera.health, true).constData(),
          inventory::JsonString(camera.lastSeen).constData());
    }
  }

  void PrintTable(const RoundReport& report) const {
    if (m_rounds > 1) std::printf("round %d of %d\n", report.round, m_rounds);
    constexpr size_t kColumns = 4;
    std::vector<std::array<QString, kColumns>> cells;
    cells.push_back({"NAME", "ADDRESS", "STATE", "THIS CHECK"});
    for (size_t i = 0; i < report.checks.size(); ++i) {
      const CheckedCamera& row = report.checks[i];
      const inventory::Camera& camera = report.cameras[i];
      const QString check = !row.check      ? QStringLiteral("not checked")
                            : row.check->ok ? QStringLiteral("ok")
                                            : row.outcome.error;
      cells.push_back({ShownText(camera.name), ShownText(Where(row.target)),
                       ShownText(health::HealthText(camera.health)), ShownText(check)});
    }
    std::array<qsizetype, kColumns> widths{};
    for (const auto& r : cells)
      for (size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], r[c].size());
    for (const auto& r : cells) {
      QString line;
      for (size_t c = 0; c < kColumns; ++c)
        line += c + 1 < kColumns ? r[c].leftJustified(widths[c] + 2) : r[c];
      std::printf("%s\n", line.trimmed().toLocal8Bit().constData());
    }
  }

  const bool m_json;
  const int m_rounds;
  std::mutex m_mutex;
  bool m_failed = false;     // an inventory or search error in any round
  bool m_anyFailed = false;  // a camera failed its check in the last round
};

}  // namespace

int RunHealthCheck(const HealthCheckOptions& o) {
  health::MonitorSettings settings;
  settings.keys = o.keys;
  settings.interval = o.interval;
  // A single round without --interval gets 0 and checks at once; three rounds with an interval of
  // 60000 ms spread each round's checks over 60 s.
  settings.check.spread =
      o.intervalGiven || o.rounds > 1 ? o.interval : std::chrono::milliseconds(0);
  settings.check.jobs = o.jobs;
  settings.check.timeLimitMs = o.timeLimitMs;
  MusicOptions music;
  music.timeLimitMs = o.timeLimitMs;
  settings.check.makeMusic = MakerFor(music);

  SignalWatch watch;
  health::HealthMonitor monitor(settings);
  watch.OnSignal([&] { monitor.Cancel(); });
  CheckReport report(o.json, o.rounds);
  monitor.Run(report, o.rounds);
  // The callback refers to monitor, which is destroyed before watch, so it is let go of here.
  watch.OnSignal(nullptr);
  if (watch.Signal() != 0) {
    SayToUser(kCamerasCommand, QStringLiteral("stopped by %1").arg(watch.SignalName()));
    return watch.ExitCode();
  }
  return report.Failed() ? kExitFailed : kExitOk;
}
