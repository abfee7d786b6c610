// SPDX-License-Identifier: MIT
// Rounds of health checks on real simulated cameras, with the inventory in a private file: a
// camera that stops, hangs, answers 500 or refuses the credentials, and one that comes back;
// the checks of a round spread over its span and bounded in number, read from the simulator's
// timestamped request log.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "health/HealthMonitor.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"
#include "music/CameraMusic.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using inventory::HealthState;

MusicMaker Maker() {
  return [](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
}

// Collects what the rounds reported, for the test's thread to read after Run.
class Rounds : public health::HealthObserver {
 public:
  void OnChecked(const health::CheckedCamera&) override { ++checked; }
  void OnRoundEnded(const health::RoundReport& report) override { reports.push_back(report); }
  std::atomic<int> checked{0};
  std::vector<health::RoundReport> reports;
};

class HealthRounds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    qputenv("SONVELLE_INVENTORY_FILE", m_dir.filePath(QStringLiteral("cameras.json")).toUtf8());
  }
  void TearDown() override { qunsetenv("SONVELLE_INVENTORY_FILE"); }

  // Keeps a camera by address, as `cameras add` does; returns its key.
  static QString Add(const std::string& host, uint16_t port) {
    inventory::Camera added;
    const inventory::Error error =
        inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
          *changed = true;
          return inventory.AddManual(QStringLiteral("%1:%2").arg(host.c_str()).arg(port), {}, {},
                                     &added);
        });
    EXPECT_TRUE(error.ok()) << error.text.toStdString();
    return inventory::CameraKey(added);
  }

  static inventory::Camera Stored(const QString& key) {
    inventory::Inventory inventory;
    EXPECT_TRUE(inventory::LoadInventory(&inventory).ok());
    const inventory::Camera* camera = inventory.Find(key);
    return camera ? *camera : inventory::Camera{};
  }

  static health::MonitorSettings Settings(int32_t timeLimitMs = 5000) {
    health::MonitorSettings settings;
    settings.interval = std::chrono::milliseconds(20);
    settings.searchEvery = std::chrono::milliseconds(0);
    settings.check.timeLimitMs = timeLimitMs;
    settings.check.makeMusic = Maker();
    return settings;
  }

  // Runs rounds and returns each round's stored state of the camera.
  static std::vector<inventory::Camera> RunRounds(const health::MonitorSettings& settings,
                                                  int rounds) {
    health::HealthMonitor monitor(settings);
    Rounds heard;
    monitor.Run(heard, rounds);
    std::vector<inventory::Camera> states;
    for (const health::RoundReport& report : heard.reports) {
      EXPECT_EQ(report.error, "");
      EXPECT_EQ(report.cameras.size(), 1u);
      if (!report.cameras.empty()) states.push_back(report.cameras.front());
    }
    EXPECT_EQ(states.size(), size_t(rounds));
    return states;
  }

  QTemporaryDir m_dir;
};

TEST_F(HealthRounds, ACameraThatStopsIsOfflineAfterExactlyThreeRefusedChecks) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString key = Add(sim.Host(), sim.Port());
  const std::vector<inventory::Camera> first = RunRounds(Settings(), 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].health.state, HealthState::Online);
  EXPECT_FALSE(first[0].lastSeen.isEmpty());
  const QString seen = first[0].lastSeen;

  ASSERT_TRUE(sim.StopAndHoldPorts());
  const std::vector<inventory::Camera> states = RunRounds(Settings(), 3);
  ASSERT_EQ(states.size(), 3u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(states[size_t(round)].health.state, HealthState::Online);
    EXPECT_EQ(states[size_t(round)].health.failures, round + 1);
    EXPECT_EQ(states[size_t(round)].health.cause, "refused");
  }
  const inventory::Camera& gone = states[2];
  EXPECT_EQ(gone.health.state, HealthState::Offline);
  EXPECT_EQ(gone.health.cause, "refused");
  EXPECT_EQ(gone.health.failures, 3);
  EXPECT_GE(gone.health.since, seen);
  EXPECT_EQ(gone.lastSeen, seen);  // the last good check, not the failed ones
  EXPECT_EQ(Stored(key), gone);    // what was reported is what the file keeps
}

// Faults a live camera shows: each is a failed check with its own cause, and three of them
// take the camera offline.
TEST_F(HealthRounds, EachFaultOfALiveCameraIsItsCause) {
  const struct {
    std::vector<std::string> flags;
    int32_t timeLimitMs;
    const char* cause;
  } cases[] = {
      {{"--slow-ms", "4000"}, 300, "no answer"},
      {{"--status", "500"}, 5000, "status 500"},
      {{"--status", "401"}, 5000, "wrong credentials"},
      {{"--drop-connection"}, 5000, "dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    CamSimProcess sim(c.flags);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const QString key = Add(sim.Host(), sim.Port());
    const std::vector<inventory::Camera> states = RunRounds(Settings(c.timeLimitMs), 3);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[1].health.state, HealthState::Unknown);
    EXPECT_EQ(states[2].health.state, HealthState::Offline);
    EXPECT_EQ(states[2].health.cause, c.cause);
    EXPECT_EQ(states[2].lastSeen, "");
    // The next case starts from an inventory of its own camera alone.
    ASSERT_TRUE(inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
                  *changed = true;
                  return inventory.Remove(key);
                }).ok());
  }
}

TEST_F(HealthRounds, ACameraThatComesBackIsOnlineAfterOneGoodCheck) {
  auto sim = std::make_unique<CamSimProcess>();
  ASSERT_TRUE(sim->Started()) << sim->Error();
  const uint16_t port = sim->Port();
  const QString key = Add(sim->Host(), port);
  ASSERT_EQ(sim->Stop(), 0);
  const std::vector<inventory::Camera> down = RunRounds(Settings(), 3);
  ASSERT_EQ(down.size(), 3u);
  ASSERT_EQ(down[2].health.state, HealthState::Offline);

  sim = std::make_unique<CamSimProcess>(
      std::vector<std::string>{"--http-port", std::to_string(port)});
  ASSERT_TRUE(sim->Started()) << sim->Error();
  const std::vector<inventory::Camera> back = RunRounds(Settings(), 1);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].health.state, HealthState::Online);
  EXPECT_EQ(back[0].health.failures, 0);
  EXPECT_EQ(back[0].health.cause, "");
  EXPECT_GE(back[0].health.since, down[2].health.since);
  EXPECT_EQ(back[0].lastSeen, back[0].health.since);
  EXPECT_EQ(Stored(key).health, back[0].health);
}

// The simulator's log lines of music list requests, each one's arrival in ms since the epoch.
std::vector<int64_t> ListArrivals(const std::string& log) {
  static const QRegularExpression line(
      QStringLiteral(
          R"(^camsim: (\S+) port \d+ GET /music/sdcard_music_list\.cgi\?path=&page=1&pagesize=50 -> 200$)"),
      QRegularExpression::MultilineOption);
  std::vector<int64_t> arrivals;
  for (auto it = line.globalMatch(QString::fromStdString(log)); it.hasNext();) {
    const QDateTime at = QDateTime::fromString(it.next().captured(1), Qt::ISODateWithMs);
    EXPECT_TRUE(at.isValid());
    arrivals.push_back(at.toMSecsSinceEpoch());
  }
  std::sort(arrivals.begin(), arrivals.end());
  return arrivals;
}

TEST_F(HealthRounds, ARoundsChecksAreSpreadOverItsSpan) {
  constexpr int kCameras = 6;
  constexpr int kSpreadMs = 1200;
  CamSimProcess sim({"--count", std::to_string(kCameras)});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  for (size_t i = 0; i < sim.Count(); ++i) Add(sim.Host(i), sim.Port(i));
  health::MonitorSettings settings = Settings();
  settings.check.spread = std::chrono::milliseconds(kSpreadMs);
  settings.check.jobs = kCameras;
  health::HealthMonitor monitor(settings);
  Rounds heard;
  monitor.Run(heard, 1);
  ASSERT_EQ(heard.reports.size(), 1u);
  EXPECT_EQ(heard.checked.load(), kCameras);
  const std::vector<int64_t> arrivals = ListArrivals(sim.Stderr());
  ASSERT_EQ(arrivals.size(), size_t(kCameras)) << sim.Stderr();
  // Camera i may not go before its moment in the round. The first may itself come late (its
  // connection is the first), which the slack of a quarter step allows for; checks sent
  // together would still fall short by whole steps.
  constexpr int kStepMs = kSpreadMs / kCameras;
  for (int i = 1; i < kCameras; ++i)
    EXPECT_GE(arrivals[size_t(i)] - arrivals[0], i * kStepMs - kStepMs / 4) << i;
}

TEST_F(HealthRounds, NoMoreThanJobsChecksAreInFlightAtOnce) {
  constexpr int kCameras = 6;
  constexpr int kJobs = 2;
  constexpr int kSlowMs = 400;
  CamSimProcess sim({"--count", std::to_string(kCameras), "--slow-ms", std::to_string(kSlowMs)});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  for (size_t i = 0; i < sim.Count(); ++i) Add(sim.Host(i), sim.Port(i));
  health::MonitorSettings settings = Settings();
  settings.check.jobs = kJobs;
  health::HealthMonitor monitor(settings);
  Rounds heard;
  monitor.Run(heard, 1);
  ASSERT_EQ(heard.reports.size(), 1u);
  for (const inventory::Camera& camera : heard.reports[0].cameras)
    EXPECT_EQ(camera.health.state, HealthState::Online);
  const std::vector<int64_t> arrivals = ListArrivals(sim.Stderr());
  ASSERT_EQ(arrivals.size(), size_t(kCameras)) << sim.Stderr();
  // A third check in flight would have arrived before one of the first two was answered.
  for (size_t i = kJobs; i < arrivals.size(); ++i)
    EXPECT_GE(arrivals[i] - arrivals[i - kJobs], kSlowMs - 5) << i;
}

TEST_F(HealthRounds, CancelEndsTheRoundsAtOnceAndKeepsWhatWasChecked) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString key = Add(sim.Host(), sim.Port());
  health::MonitorSettings settings = Settings();
  settings.interval = std::chrono::hours(1);
  health::HealthMonitor monitor(settings);
  Rounds heard;
  monitor.Start(heard, 0);  // returns at once; rounds until Stop
  for (int i = 0; i < 500 && Stored(key).health.state == HealthState::Unknown; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  monitor.Stop();  // during the hour's wait: it must not take the hour
  ASSERT_EQ(heard.reports.size(), 1u);
  EXPECT_EQ(Stored(key).health.state, HealthState::Online);
}

}  // namespace
}  // namespace sonvelle::test
