// SPDX-License-Identifier: MIT
// Push to talk on the page for many cameras, offscreen against real simulated stream cameras
// paged from a GStreamer test tone in place of the microphone: the inventory's stream cameras
// get rows without slots, the button (or Space held in the list) pages the chosen ones, a
// camera without talk track fails in its row while another hears the tone, release ends with
// TEARDOWN, slot jobs leave stream cameras out and say why in the log, and each stream row's
// State follows its camera's health.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <limits>

#include "app/ManyHealth.h"
#include "app/ManyTalk.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/support/StreamCamera.h"

namespace testmany {
namespace {

using sonvelle::test::StreamCamera;

constexpr double kToneHz = 440.0;
const char* const kTone = "audiotestsrc is-live=true wave=sine freq=440 volume=0.5";
// The simulated cameras' password, kept off their command line and ours.
const char* const kPassword = "pa:ss @/%word";

// The share of the sound's energy at freq (Goertzel): near 1 for a pure tone, near 0 without.
double ToneShare(const std::vector<int16_t>& samples, int rate, double freq) {
  if (samples.empty() || rate <= 0) return 0.0;
  const double w = 2.0 * M_PI * freq / rate;
  double s1 = 0.0, s2 = 0.0, energy = 0.0;
  for (int16_t sample : samples) {
    const double x = sample;
    const double s = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
    energy += x * x;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  return energy > 0.0 ? 2.0 * power / (static_cast<double>(samples.size()) * energy) : 0.0;
}

bool HasRequest(const StreamCamera& camera, const char* method) {
  for (const auto& request : camera.Requests())
    if (request.method == method) return true;
  return false;
}

class ManyTalkTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_previousInventory = qgetenv("SONVELLE_INVENTORY_FILE");
    qputenv("SONVELLE_INVENTORY_FILE", QFile::encodeName(m_dir.filePath("cameras.json")));
    qputenv("SONVELLE_MIC_PIPELINE", kTone);
    m_credentials = m_dir.filePath("talk.credentials");
    QFile file(m_credentials);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("admin:") + kPassword + "\n");
    file.close();
    ASSERT_EQ(chmod(QFile::encodeName(m_credentials).constData(), 0600), 0);
  }
  void TearDown() override {
    ManyPageTest::TearDown();
    qputenv("SONVELLE_INVENTORY_FILE", m_previousInventory);
    qunsetenv("SONVELLE_MIC_PIPELINE");
  }
  // Stream cameras as `cameras add --rtsp` keeps them, with the test's credentials file.
  void KeepStreams(const std::vector<std::pair<const StreamCamera*, QString>>& cameras) {
    const inventory::Error error =
        inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
          for (const auto& [camera, name] : cameras)
            if (inventory::Error e = inventory.AddStream(QString::fromStdString(camera->Url()),
                                                         name, QString(), m_credentials);
                !e.ok())
              return e;
          *changed = true;
          return inventory::Error{};
        });
    ASSERT_TRUE(error.ok()) << error.text.toStdString();
  }
  void Choose(const std::vector<int>& rows) {
    QTreeWidget* table = Page()->Table();
    table->clearSelection();
    for (int row : rows) table->topLevelItem(row)->setSelected(true);
  }
  QStringList LogOf(const QString& camera) const {
    QStringList lines;
    for (const ManyLogLine& line : Page()->Log().Lines())
      if (line.camera == camera) lines << line.action + QStringLiteral(": ") + line.result;
    return lines;
  }
  static std::vector<std::string> Env() {
    return {std::string("SONVELLE_CAMSIM_PASSWORD=") + kPassword};
  }
  // Half a second of sound has reached the camera's last session.
  static bool HalfASecondArrived(const StreamCamera& camera) {
    const std::vector<int> sessions = camera.Sessions();
    return !sessions.empty() && camera.Packets(0, sessions.back()).size() >= 25;
  }
  // Waits for the camera's only session to have stored the tone; its share of the sound.
  double StoredTone(const StreamCamera& camera) {
    std::vector<int16_t> sound;
    int rate = 0;
    testapp::WaitUntil([&] {
      const std::vector<int> sessions = camera.Sessions();
      if (sessions.empty()) return false;
      sound = camera.Sound(0, sessions.back(), &rate);
      return !sound.empty();
    });
    EXPECT_EQ(camera.Sessions().size(), 1u);
    EXPECT_GT(sound.size(), static_cast<size_t>(rate / 4)) << "a quarter second at least";
    return ToneShare(sound, rate, kToneHz);
  }

  QByteArray m_previousInventory;
  QString m_credentials;
};

TEST(ManyTalkTexts, TheMeterAndTheRowsSayWhatTheSessionDid) {
  const struct {
    double dbfs;
    int percent;
  } levels[] = {{-std::numeric_limits<double>::infinity(), 0},
                {std::numeric_limits<double>::quiet_NaN(), 0},
                {-90.0, 0},
                {-60.0, 0},
                {-30.0, 50},
                {-6.0, 90},
                {0.0, 100},
                {3.0, 100}};
  for (const auto& l : levels) EXPECT_EQ(LevelPercent(l.dbfs), l.percent) << l.dbfs;

  using End = talk::TalkOutcome::End;
  const struct {
    End end;
    const char* format;
    const char* error;
    uint64_t packets;
    int64_t soundMs;
    bool succeeded;
    const char* text;
  } outcomes[] = {
      {End::Succeeded, "PCMA/8000", "", 162, 3240, true, "talked live, PCMA/8000, 3.2 s"},
      // Release stops a session that sent sound: that is how push to talk ends well.
      {End::Stopped, "PCMU/8000", "stopped", 50, 1000, true, "talked live, PCMU/8000, 1.0 s"},
      {End::Stopped, "PCMU/8000", "stopped", 0, 0, false, "stopped before any sound was sent"},
      {End::Failed, "", "no talk track (551)", 0, 0, false, "failed live: no talk track (551)"},
      {End::Failed, "PCMA/8000", "stopped reading", 40, 800, false,
       "failed live after 0.8 s, PCMA/8000: stopped reading"},
      {End::NotStarted, "", "", 0, 0, false, "not started"},
  };
  for (const auto& o : outcomes) {
    talk::TalkOutcome outcome;
    outcome.end = o.end;
    outcome.format = o.format;
    outcome.error = o.error;
    outcome.packets = o.packets;
    outcome.soundMs = o.soundMs;
    EXPECT_EQ(TalkSucceeded(outcome), o.succeeded) << o.text;
    EXPECT_EQ(TalkOutcomeText(outcome), QString::fromUtf8(o.text));
  }
}

TEST_F(ManyTalkTest, StreamCamerasHaveRowsWithoutSlotsAndTheButtonWaitsForOneToBeChosen) {
  CamSimProcess shop({"--name", "Shop", "--mac", "02:53:56:00:30:01"});
  StreamCamera door({}, Env());
  ASSERT_TRUE(shop.Started()) << shop.Error();
  ASSERT_TRUE(door.Started()) << door.Process().Error();
  KeepStreams({{&door, QStringLiteral("Door")}});
  OpenPage({shop.Camera()});
  ASSERT_EQ(Page()->Table()->topLevelItemCount(), 2);
  EXPECT_EQ(Cell(1, kManyNameColumn), "Door");
  EXPECT_EQ(Cell(1, 1), QStringLiteral("127.0.0.1:%1").arg(door.RtspPort()));
  EXPECT_EQ(Cell(1, 2), "stream");
  for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_EQ(SlotCell(1, slot), "\u2013") << slot;

  QPushButton* talk = Page()->TalkButton();
  ASSERT_NE(talk, nullptr);
  EXPECT_EQ(talk->accessibleName(), "Push to talk");
  EXPECT_EQ(Page()->MicLevel()->accessibleName(), "Microphone level");
  const struct {
    std::vector<int> chosen;
    bool enabled;
    const char* tipHolds;
  } cases[] = {
      {{}, false, "choose one or more"},
      {{0}, false, "choose one or more"},
      {{1}, true, "Hold to speak"},
      {{0, 1}, true, "Hold to speak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.chosen));
    Choose(c.chosen);
    EXPECT_EQ(talk->isEnabled(), c.enabled);
    EXPECT_TRUE(talk->toolTip().contains(QString::fromUtf8(c.tipHolds)))
        << talk->toolTip().toStdString();
    EXPECT_EQ(talk->accessibleDescription(), talk->toolTip());
  }

  // Without a stream camera chosen, Space in the list chooses its current row as before.
  QTreeWidget* table = Page()->Table();
  table->selectionModel()->setCurrentIndex(table->model()->index(0, 0), QItemSelectionModel::Clear);
  ASSERT_TRUE(table->selectedItems().isEmpty());
  QTest::keyClick(table, Qt::Key_Space);
  EXPECT_FALSE(Page()->Talking());
  EXPECT_EQ(table->selectedItems().size(), 1);
  EXPECT_TRUE(table->topLevelItem(0)->isSelected());

  // A slot action on every camera plays on the slot camera and tells why the other was left.
  Choose({});
  ClickPage(kPlayButton1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(LogOf("Door"),
            QStringList{"play slot 01: skipped: a stream camera has no slots; use Push to talk"});
  const QStringList shopLog = LogOf("Shop");
  EXPECT_EQ(shopLog.filter("play slot 01: ").size(), 1) << shopLog.join('\n').toStdString();
  EXPECT_TRUE(shopLog.filter("stream camera").isEmpty()) << shopLog.join('\n').toStdString();
  EXPECT_EQ(SlotCell(1, 1), "\u2013");
  EXPECT_FALSE(HasRequest(door, "DESCRIBE")) << "no session without the button";
}

TEST_F(ManyTalkTest, HoldingTheButtonPagesTheChosenCamerasAndReleaseEndsTheirSessions) {
  StreamCamera hall({"--rtsp-codec", "pcma"}, Env());
  StreamCamera mute({"--rtsp-no-talk"}, Env());
  ASSERT_TRUE(hall.Started()) << hall.Process().Error();
  ASSERT_TRUE(mute.Started()) << mute.Process().Error();
  KeepStreams({{&hall, QStringLiteral("Hall")}, {&mute, QStringLiteral("Mute")}});
  OpenPage({});
  ASSERT_EQ(Page()->Table()->topLevelItemCount(), 2);
  Choose({0, 1});
  QPushButton* talk = Page()->TalkButton();
  QTest::mousePress(talk, Qt::LeftButton);
  ASSERT_TRUE(Page()->Talking());
  ASSERT_TRUE(testapp::WaitUntil([&] { return Result(0) == "talking live, PCMA/8000"; }))
      << Result(0).toStdString();
  ASSERT_TRUE(testapp::WaitUntil([&] { return Result(1) == "failed live: no talk track (551)"; }))
      << Result(1).toStdString();
  // The meter follows the tone, half of full scale (-6 dBFS).
  ASSERT_TRUE(testapp::WaitUntil([&] { return Page()->MicLevel()->value() > 50; }))
      << Page()->MicLevel()->value();
  ASSERT_TRUE(testapp::WaitUntil([&] { return HalfASecondArrived(hall); }));
  EXPECT_FALSE(HasRequest(hall, "TEARDOWN"));
  QTest::mouseRelease(talk, Qt::LeftButton);
  EXPECT_EQ(Page()->MicLevel()->value(), 0) << "the meter falls at release";
  ASSERT_TRUE(testapp::WaitUntil([&] { return !Page()->Talking(); }));
  EXPECT_TRUE(HasRequest(hall, "TEARDOWN"));
  EXPECT_TRUE(Result(0).startsWith("talked live, PCMA/8000, ")) << Result(0).toStdString();
  EXPECT_EQ(Result(1), "failed live: no talk track (551)");
  EXPECT_GT(StoredTone(hall), 0.8);
  EXPECT_TRUE(mute.Sessions().empty());
  EXPECT_EQ(LogOf("Hall"), QStringList{"push to talk: " + Result(0)});
  EXPECT_EQ(LogOf("Mute"), QStringList{"push to talk: failed live: no talk track (551)"});
  // Each camera's result is kept as the command line keeps it.
  inventory::Inventory inventory;
  ASSERT_TRUE(inventory::LoadInventory(&inventory).ok());
  const inventory::Camera* kept = inventory.Find(QString::fromStdString(mute.Url()));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->lastResult, "failed live: no talk track (551)");
}

TEST_F(ManyTalkTest, SpaceHeldInTheListTalksAndItsRepeatsDoNotStartAgain) {
  StreamCamera yard({}, Env());
  ASSERT_TRUE(yard.Started()) << yard.Process().Error();
  KeepStreams({{&yard, QStringLiteral("Yard")}});
  OpenPage({});
  Choose({0});
  // Space typed into a text field is a space, not a word to the cameras.
  auto* offset = qobject_cast<QLineEdit*>(Page()->GetDlgItem(kOffsetEdit));
  ASSERT_NE(offset, nullptr);
  offset->clear();
  QTest::keyClick(offset, Qt::Key_Space);
  EXPECT_FALSE(Page()->Talking());
  EXPECT_EQ(offset->text(), " ");
  offset->clear();

  QTreeWidget* table = Page()->Table();
  QTest::keyPress(table, Qt::Key_Space);
  ASSERT_TRUE(Page()->Talking());
  ASSERT_TRUE(testapp::WaitUntil([&] { return Result(0).startsWith("talking live, "); }))
      << Result(0).toStdString();
  // A held key repeats as release and press pairs marked as repeats.
  for (int i = 0; i < 10; ++i) {
    for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
      QKeyEvent repeat(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
      QApplication::sendEvent(table, &repeat);
    }
    QTest::qWait(20);
  }
  ASSERT_TRUE(testapp::WaitUntil([&] { return HalfASecondArrived(yard); }));
  EXPECT_TRUE(Page()->Talking());
  EXPECT_TRUE(Result(0).startsWith("talking live, ")) << Result(0).toStdString();
  QTest::keyRelease(table, Qt::Key_Space);
  ASSERT_TRUE(testapp::WaitUntil([&] { return !Page()->Talking(); }));
  EXPECT_TRUE(HasRequest(yard, "TEARDOWN"));
  EXPECT_TRUE(Result(0).startsWith("talked live, ")) << Result(0).toStdString();
  EXPECT_GT(StoredTone(yard), 0.8);
  int setups = 0;
  for (const auto& request : yard.Requests())
    setups += request.method == "SETUP" && request.status == 200 ? 1 : 0;
  EXPECT_EQ(setups, 1) << "the repeats opened no session of their own";
}

TEST_F(ManyTalkTest, AStreamCamerasStateFollowsItsTalkTrack) {
  struct PaceBack {
    const ManyHealthPace pace = ManyHealthPacing();
    ~PaceBack() { ManyHealthPacing() = pace; }
  } paceBack;
  ManyHealthPacing().interval = std::chrono::milliseconds(300);
  ManyHealthPacing().offlineAfter = 1;
  StreamCamera porch({}, Env());
  StreamCamera mute({"--rtsp-no-talk"}, Env());
  ASSERT_TRUE(porch.Started()) << porch.Process().Error();
  ASSERT_TRUE(mute.Started()) << mute.Process().Error();
  KeepStreams({{&porch, QStringLiteral("Porch")}, {&mute, QStringLiteral("Mute")}});
  OpenPage({});
  const auto state = [this](int row) { return Cell(row, kManyStateColumn); };
  EXPECT_TRUE(testapp::WaitUntil([&] {
    return state(0).startsWith("online") && state(1).startsWith("offline: ");
  })) << state(0).toStdString()
      << " / " << state(1).toStdString();
  // Checked by its description alone: no session was opened.
  EXPECT_TRUE(porch.Sessions().empty());
  EXPECT_FALSE(HasRequest(porch, "SETUP"));
}

}  // namespace
}  // namespace testmany
