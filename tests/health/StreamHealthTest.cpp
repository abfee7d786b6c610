// SPDX-License-Identifier: MIT
// Stream cameras in the rounds of health checks, beside a slot camera: each checked by a
// DESCRIBE that asks for the talk track (no session opened), each fault its own cause.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "health/HealthMonitor.h"
#include "inventory/InventoryStore.h"
#include "music/CameraMusic.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/StreamCamera.h"

namespace sonvelle::test {
namespace {

using inventory::HealthState;

// Runs three health rounds over simulated stream cameras and one slot camera, then compares the
// last round's report with a table of expected states and causes. The fixture points the inventory
// at a private file through an environment variable, which has to be set before the first camera
// is added. Cameras go in with the path of a credentials file, and the key each one gets is what
// finds it again in the report. Heard keeps the reports, and the simulator's request log shows
// what the checks really sent.
class Heard : public health::HealthObserver {
 public:
  void OnRoundEnded(const health::RoundReport& report) override { reports.push_back(report); }
  std::vector<health::RoundReport> reports;
};

// Gives each test an empty directory that holds both the inventory and the credentials files.
class StreamHealth : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so it cannot go on without a private
    // inventory.
    ASSERT_TRUE(m_dir.isValid());
    qputenv("SONVELLE_INVENTORY_FILE", m_dir.filePath(QStringLiteral("cameras.json")).toUtf8());
  }
  // The variable belongs to the whole process, so a later test would otherwise inherit a path into
  // a deleted directory.
  void TearDown() override { qunsetenv("SONVELLE_INVENTORY_FILE"); }

  // The permissions are set after the file is written and closed, so the mode under test cannot
  // get in the way of writing it.
  QString Credentials(const QString& name, const QByteArray& line, QFile::Permissions mode) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line);
    file.close();
    file.setPermissions(mode);
    return path;
  }

  // Takes the path of the credentials file, not its contents, and returns the key under which the
  // camera was added.
  static QString AddStream(const std::string& url, const QString& name, const QString& file) {
    inventory::Camera added;
    const inventory::Error error =
        inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
          *changed = true;
          return inventory.AddStream(QString::fromStdString(url), name, {}, file, &added);
        });
    EXPECT_TRUE(error.ok()) << error.text.toStdString();
    return inventory::CameraKey(added);
  }

  // Deleted with its contents when the fixture goes, so the paths handed out by Credentials hold
  // only for the length of a test.
  QTemporaryDir m_dir;
};

TEST_F(StreamHealth, EachStreamCameraIsCheckedByItsDescriptionAndEachFaultIsItsCause) {
  // The password contains a colon, a slash, an at sign, a percent sign and a space, which all mean
  // something in a URL or in a USER:PASSWORD line. The check succeeds only if the name ends at the
  // first colon and the rest is taken as it stands.
  const std::vector<std::string> password = {"SONVELLE_CAMSIM_PASSWORD=pa:ss@/% word"};
  StreamCamera fine({}, password);
  StreamCamera noTalk({"--rtsp-no-talk"}, password);
  StreamCamera slow({"--rtsp-slow-describe", "4000"}, password);
  StreamCamera wrong({}, password);
  CamSimProcess slotCamera;
  for (const StreamCamera* camera : {&fine, &noTalk, &slow, &wrong})
    ASSERT_TRUE(camera->Started()) << camera->Process().Error();
  ASSERT_TRUE(slotCamera.Started()) << slotCamera.Error();

  const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
  const QString good = Credentials("good", "admin:pa:ss@/% word\n", owner);
  const QString bad = Credentials("bad", "admin:not it\n", owner);
  // The line is the same as in the good file; only the read permission for others differs, so the
  // mode alone causes the fault.
  const QString open = Credentials("open", "admin:pa:ss@/% word\n", owner | QFile::ReadOther);
  const struct {
    // The cameras are added while the table is being built. The last row uses the same simulator
    // as the first, and its "?readable" gives it a URL of its own.
    QString key;
    HealthState state;
    const char* cause;
  } cases[] = {
      {AddStream(fine.Url(), "fine", good), HealthState::Online, ""},
      {AddStream(noTalk.Url(), "no-talk", good), HealthState::Offline, "no talk track"},
      {AddStream(slow.Url(), "slow", good), HealthState::Offline, "no answer"},
      {AddStream(wrong.Url(), "wrong", bad), HealthState::Offline, "wrong credentials"},
      {AddStream(fine.Url() + "?readable", "open", open), HealthState::Offline,
       "credentials unreadable"},
  };
  QString slotKey;
  ASSERT_TRUE(inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
                *changed = true;
                inventory::Camera added;
                const inventory::Error error = inventory.AddManual(
                    QStringLiteral("%1:%2").arg(slotCamera.Host().c_str()).arg(slotCamera.Port()),
                    {}, {}, &added);
                slotKey = inventory::CameraKey(added);
                return error;
              }).ok());

  health::MonitorSettings settings;
  settings.interval = std::chrono::milliseconds(20);
  settings.searchEvery = std::chrono::milliseconds(0);
  // Well under the 4000 ms that the slow camera waits, so that one runs out of time.
  settings.check.timeLimitMs = 500;
  settings.check.makeMusic = [](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  health::HealthMonitor monitor(settings);
  Heard heard;
  // Three rounds, because a new camera stays unknown until its third failure in a row; after
  // fewer, no row could be offline.
  monitor.Run(heard, 3);
  ASSERT_EQ(heard.reports.size(), 3u);
  const health::RoundReport& last = heard.reports.back();
  EXPECT_EQ(last.error, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    const auto found = std::find_if(
        last.cameras.begin(), last.cameras.end(),
        [&](const inventory::Camera& camera) { return inventory::CameraKey(camera) == c.key; });
    // Stops the test before the iterator is read, as a camera absent from the report would leave
    // it at the end.
    ASSERT_NE(found, last.cameras.end());
    EXPECT_EQ(found->health.state, c.state);
    EXPECT_EQ(found->health.cause, c.cause);
  }
  const auto slot = std::find_if(
      last.cameras.begin(), last.cameras.end(),
      [&](const inventory::Camera& camera) { return inventory::CameraKey(camera) == slotKey; });
  ASSERT_NE(slot, last.cameras.end());
  EXPECT_EQ(slot->health.state, HealthState::Online);

  // A check asks for the description and nothing else: no session is set up.
  int describes = 0;
  for (const StoredRtspRequest& request : fine.Requests()) {
    EXPECT_NE(request.method, "SETUP");
    EXPECT_NE(request.method, "PLAY");
    // Counts answered requests only, so a DESCRIBE the camera first turned down for want of
    // credentials does not add to the three.
    if (request.method == "DESCRIBE" && request.status == 200) {
      ++describes;
      EXPECT_EQ(request.Header("Require"), "www.onvif.org/ver20/backchannel");
    }
  }
  EXPECT_EQ(describes, 3);  // one good check a round; the unreadable file sent none
}

}  // namespace
}  // namespace sonvelle::test
