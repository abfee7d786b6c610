// SPDX-License-Identifier: MIT
// The desktop's announcement gives the music back: a slot that Sonvelle started on the camera
// (as the inventory keeps it, from the command line or a schedule) and that still plays starts
// again once the announcement has ended; one that has ended, or another camera's, does not.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/AnnounceJob.h"
#include "fleet/SoundLength.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraRecords.h"
#include "inventory/InventoryStore.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace desk_resume_test {
namespace {

using sonvelle::test::CamSimProcess;

// Each call fetches the status anew and keeps the log's order, so a comparison with the result
// checks order and number of plays as well as the names.
std::vector<QString> PlayLog(const CamSimProcess& sim) {
  std::vector<QString> log;
  for (const QJsonValue& entry : sim.Status()["playLog"].toArray())
    log.push_back(entry["file"].toString());
  return log;
}

// The camera at sim's address in the inventory, slot 1 started startedMsAgo with a sound of
// lengthMs.
void Started(const CamSimProcess& sim, int64_t startedMsAgo, int64_t lengthMs) {
  const QString host = QString::fromStdString(sim.Host());
  // The inventory knows the camera by this host:port key, and the test's request names the same
  // host and port. That shared address is what ties the recorded slot to the announcement's
  // target.
  const QString key = host + u':' + QString::number(sim.Port());
  ASSERT_TRUE(inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
                *changed = true;
                // Adding only when the key is unknown lets this run for a camera that the
                // inventory already holds. Any error returns at once, so nothing is recorded for a
                // camera that could not be added.
                if (!inventory.Find(key))
                  if (inventory::Error e = inventory.AddManual(key, {}, {}); !e.ok()) return e;
                // The age is subtracted by adding a negative number: 120000 gives a start two
                // minutes before now, in UTC.
                const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(-startedMsAgo);
                if (inventory::Error e = inventory::RecordSlot(
                        inventory, key, 1, {QStringLiteral("music.mp3"), {}, lengthMs, {}, {}});
                    !e.ok())
                  return e;
                return inventory::RecordStarted(inventory, key, 1, inventory::RecordTime(when));
              }).ok());
}

TEST(DeskResume, TheSlotThatStillPlaysStartsAgainAfterTheAnnouncement) {
  PrivateRegistry registry;
  // With a sound of 60000 ms, a start 1000 ms ago leaves 59 s to play, while a start 120000 ms ago
  // ended a minute ago.
  const struct {
    const char* name;
    int64_t startedMsAgo;
    bool resumed;
  } cases[] = {{"still playing", 1000, true}, {"ended", 120000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs its own simulator, so that plays from the first case cannot appear in the
    // second case's log.
    CamSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // Slot 1 plays as 01.mp3, so that file is put in the camera's storage before the job runs.
    // Three letters are enough, because the test looks at the play log and not at the sound.
    QFile music(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/01.mp3"));
    ASSERT_TRUE(music.open(QIODevice::WriteOnly));
    music.write("ID3");
    music.close();
    Started(sim, c.startedMsAgo, 60000);

    QTemporaryDir folder;
    deskaudio::AnnounceRequest request;
    request.text = "Hello";
    request.cameras = {CameraAddress{QString::fromStdString(sim.Host()), sim.Port()}};
    request.settings.m_timeoutMs = 20000;
    request.mp3Path = folder.filePath(QStringLiteral("a.mp3")).toStdString();
    deskaudio::AnnounceJob job;
    const deskaudio::AnnounceResult result = job.Run(request, {});
    // Both assertions stop the test before rows[0] is read from a result that has no rows.
    ASSERT_TRUE(result.spoken) << result.error.toStdString();
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_TRUE(result.rows[0].played) << result.rows[0].text.toStdString();
    // The announcement plays as 05.mp3 and must come first. The whole log is compared, so an extra
    // 01.mp3 fails the ended case.
    const std::vector<QString> expected =
        c.resumed ? std::vector<QString>{"05.mp3", "01.mp3"} : std::vector<QString>{"05.mp3"};
    // Nothing waits between Run and this check, so the restart has to be in the log by the time
    // Run returns.
    EXPECT_EQ(PlayLog(sim), expected);
  }
}

TEST(DeskResume, ACameraWithALoudnessOffsetIsSentItsOwnSound) {
  PrivateRegistry registry;
  CamSimProcess sims({"--count", "2"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  const QString quiet = QString::fromStdString(sims.Host(1)) + u':' + QString::number(sims.Port(1));
  ASSERT_TRUE(inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
                *changed = true;
                if (!inventory.Find(quiet))
                  if (inventory::Error e = inventory.AddManual(quiet, {}, {}); !e.ok()) return e;
                // Only the second camera gets an offset; the first gets none here and serves as
                // the comparison.
                return inventory::SetLoudnessOffset(inventory, quiet, -6);
              }).ok());
  QTemporaryDir folder;
  deskaudio::AnnounceRequest request;
  request.text = "The shop closes soon";
  request.cameras = {CameraAddress{QString::fromStdString(sims.Host(0)), sims.Port(0)},
                     CameraAddress{QString::fromStdString(sims.Host(1)), sims.Port(1)}};
  request.settings.m_timeoutMs = 20000;
  request.mp3Path = folder.filePath(QStringLiteral("a.mp3")).toStdString();
  deskaudio::AnnounceJob job;
  const deskaudio::AnnounceResult result = job.Run(request, {});
  ASSERT_EQ(result.rows.size(), 2u) << result.error.toStdString();
  EXPECT_TRUE(result.rows[0].played && result.rows[1].played);
  QFile plain(QString::fromStdString(sims.StorageDir(0)) + QStringLiteral("/05.mp3"));
  QFile moved(QString::fromStdString(sims.StorageDir(1)) + QStringLiteral("/05.mp3"));
  // Both files have to open, since a file that did not would read as empty and make the comparison
  // below meaningless.
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly) && moved.open(QIODevice::ReadOnly));
  EXPECT_NE(plain.readAll(), moved.readAll());
  // Different bytes alone could also mean a cut or empty file, so the shifted one must still last
  // more than half a second.
  EXPECT_GT(Mp3LengthMs(moved.fileName()), 500);
}

}  // namespace
}  // namespace desk_resume_test
