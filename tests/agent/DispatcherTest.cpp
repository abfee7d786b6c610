// SPDX-License-Identifier: MIT
// The dispatcher's queue, in-process, with a runner that holds its first job until the test
// lets it go: a flood is coalesced per camera and bounded, and every command is answered once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "agent/Dispatcher.h"
#include "tests/support/WaitUntil.h"

namespace agent {
namespace {

class GateRunner : public ActionRunner {
 public:
  std::vector<CameraResult> Run(const Action& action,
                                const std::vector<inventory::Camera>& cameras) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_runs.push_back({action.slot, cameras.size()});
    // The wait gives up m_mutex, so Runs, Open and Cancel can get in while a job is held. Neither
    // flag is reset, so later jobs pass straight through.
    m_gate.wait(lock, [this] { return m_open || m_cancelled; });
    std::vector<CameraResult> rows;
    for (const inventory::Camera& c : cameras)
      rows.push_back(
          {c.name, c.mac, !m_cancelled, m_cancelled ? QStringLiteral("cancelled") : QString()});
    return rows;
  }
  void Cancel() override {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    m_gate.notify_all();
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_gate.notify_all();
  }
  std::vector<std::pair<uint32_t, size_t>> Runs() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_gate;
  bool m_open = false;
  bool m_cancelled = false;
  std::vector<std::pair<uint32_t, size_t>> m_runs;  // slot, cameras
};

inventory::Camera CameraNamed(const char* name, const char* mac) {
  inventory::Camera c;
  c.name = QString::fromUtf8(name);
  c.mac = QString::fromUtf8(mac);
  return c;
}

// Callbacks write here while the test reads, hence the mutex. Count gives distinct ids, so 200
// means that 200 different commands have been answered.
struct Answers {
  std::mutex mutex;
  std::map<int, std::vector<CameraResult>> byId;
  size_t Count() {
    const std::lock_guard<std::mutex> lock(mutex);
    return byId.size();
  }
};

Work PlayWork(int id, uint32_t slot, std::vector<inventory::Camera> cameras, Answers* answers) {
  Work w;
  w.id = id;
  w.action.kind = ActionKind::Play;
  w.action.slot = slot;
  w.cameras = std::move(cameras);
  w.done = [answers](const Work& work, const std::vector<CameraResult>& rows) {
    const std::lock_guard<std::mutex> lock(answers->mutex);
    EXPECT_EQ(answers->byId.count(work.id.toInt()), 0u) << "answered twice";
    answers->byId[work.id.toInt()] = rows;
  };
  return w;
}

TEST(Dispatcher, AFloodIsCoalescedPerCamera) {
  GateRunner runner;
  Answers answers;
  const auto a = CameraNamed("a", "00:00:00:00:00:0A");
  const auto b = CameraNamed("b", "00:00:00:00:00:0B");
  {
    Dispatcher d(runner);
    QString why;
    ASSERT_TRUE(d.Submit(PlayWork(0, 1, {a}, &answers), &why));
    // Job 0 must be running before the flood starts: if it still waited, the next play for a would
    // supersede it and every count below would shift.
    ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return runner.Runs().size() == 1; }, 5000));
    // While camera a's first play runs, a flood for a (odd ids) and for a and b (even ids):
    // only the last for each camera waits; 198 keeps b, 199 keeps a.
    for (int i = 1; i < 200; ++i) {
      ASSERT_TRUE(d.Submit(PlayWork(i, static_cast<uint32_t>(1 + i % 5),
                                    i % 2 ? std::vector{a} : std::vector{a, b}, &answers),
                           &why))
          << why.toStdString();
    }
    // Every superseded command is answered at once, without running.
    EXPECT_EQ(answers.Count(), 197u);
    // Job 0 is running and 198 and 199 still wait for a camera each, which leaves ids 1 to 197
    // answered before the gate opens.
    runner.Open();
    ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return answers.Count() == 200u; }, 5000));
    const auto runs = runner.Runs();
    // Three runs serve 200 commands: job 0, then 198 with slot 1 + 3 = 4, then 199 with slot 1 + 4
    // = 5.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1], (std::pair<uint32_t, size_t>{1 + 198 % 5, 1}));  // 198, for b only
    EXPECT_EQ(runs[2], (std::pair<uint32_t, size_t>{1 + 199 % 5, 1}));
  }
  const std::lock_guard<std::mutex> lock(answers.mutex);
  EXPECT_TRUE(answers.byId.at(0)[0].ok);
  EXPECT_TRUE(answers.byId.at(199)[0].ok);
  // One answer carries both rows in the order of the command's cameras, although a was settled by
  // 199's arrival and b only by its run.
  ASSERT_EQ(answers.byId.at(198).size(), 2u);
  EXPECT_FALSE(answers.byId.at(198)[0].ok);  // a: superseded by 199
  EXPECT_TRUE(answers.byId.at(198)[1].ok);   // b: ran
  for (int id = 1; id < 198; ++id) {
    for (const CameraResult& r : answers.byId.at(id)) {
      EXPECT_FALSE(r.ok) << id;
      EXPECT_EQ(r.cause, u"superseded by a later action for this camera") << id;
    }
  }
}

TEST(Dispatcher, CommandsForManyCamerasAreBounded) {
  GateRunner runner;
  Answers answers;
  Dispatcher d(runner);
  QString why;
  int taken = 0;
  std::vector<QByteArray> macs;
  for (int i = 0; i < kMaxWaitingCommands + 10; ++i) {
    // Each command gets a MAC of its own, i = 10 giving 00:00:00:00:01:0a, so none supersedes
    // another and only the limit can turn one away.
    const QByteArray mac =
        QByteArray("00:00:00:00:01:") + QByteArray::number(i, 16).rightJustified(2, '0');
    if (d.Submit(PlayWork(i, 1, {CameraNamed("c", mac.constData())}, &answers), &why)) {
      ++taken;
    } else {
      EXPECT_TRUE(why.contains(QLatin1String("commands are waiting already"))) << why.toStdString();
    }
  }
  // The gate stays shut during the loop, so nothing finishes. The exact number also requires that
  // a command still counts against the limit while it runs.
  EXPECT_EQ(taken, kMaxWaitingCommands);
  runner.Open();
  ASSERT_TRUE(sonvelle::test::WaitUntil(
      [&] { return answers.Count() == static_cast<size_t>(taken); }, 10000));
  // Room again once they are through.
  EXPECT_TRUE(d.Submit(PlayWork(1000, 1, {CameraNamed("c", "00:00:00:00:02:00")}, &answers), &why));
}

TEST(Dispatcher, StopAnswersWhatRunsAndWhatWaits) {
  GateRunner runner;
  Answers answers;
  Dispatcher d(runner);
  QString why;
  ASSERT_TRUE(d.Submit(PlayWork(1, 1, {CameraNamed("a", "00:00:00:00:00:0A")}, &answers), &why));
  ASSERT_TRUE(sonvelle::test::WaitUntil([&] { return runner.Runs().size() == 1; }, 5000));
  ASSERT_TRUE(d.Submit(PlayWork(2, 2, {CameraNamed("b", "00:00:00:00:00:0B")}, &answers), &why));
  d.Stop();
  // There is no wait here: Stop has to cancel the running job and answer the waiting one before it
  // returns.
  ASSERT_EQ(answers.Count(), 2u);
  EXPECT_EQ(answers.byId[1][0].cause, u"cancelled");
  EXPECT_EQ(answers.byId[2][0].cause, u"the agent stopped before it");
  EXPECT_FALSE(d.Submit(PlayWork(3, 1, {CameraNamed("a", "00:00:00:00:00:0A")}, &answers), &why));
  EXPECT_EQ(why, u"the agent is stopping");
}

}  // namespace
}  // namespace agent
