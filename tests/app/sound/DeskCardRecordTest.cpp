// SPDX-License-Identifier: MIT
// The desktop program keeps the inventory's card record as the command line does, offscreen
// against real simulated cameras: the slot panel's and the page's uploads name what went into
// each slot (its name, hash and a kept copy), their plays and stops say what now plays, and a
// desktop announcement afterwards gives back the slot they started.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>

#include "app/AnnounceJob.h"
#include "app/ManyHealth.h"
#include "fleet/CardRecords.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"

namespace testmany {
namespace {

std::vector<QString> PlayLog(const CamSimProcess& sim) {
  std::vector<QString> log;
  for (const QJsonValue& entry : sim.Status()["playLog"].toArray())
    log.push_back(entry["file"].toString());
  return log;
}

QString Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(
      QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

std::optional<inventory::Camera> Stored(const QString& key) {
  inventory::Inventory inventory;
  if (!inventory::LoadInventory(&inventory).ok()) return std::nullopt;
  const inventory::Camera* found = inventory.Find(key);
  return found ? std::optional<inventory::Camera>(*found) : std::nullopt;
}

// slot of the stored camera names the file at path: its name, its hash, and a copy is kept.
void ExpectOnCard(const inventory::Camera& camera, uint32_t slot, const QString& path) {
  const auto it = camera.record.onCard.find(slot);
  ASSERT_NE(it, camera.record.onCard.end()) << "slot " << slot << " has no record";
  EXPECT_EQ(it->second.source, QFileInfo(path).fileName());
  EXPECT_EQ(it->second.sha256, Sha256Of(path));
  EXPECT_FALSE(it->second.when.isEmpty());
  EXPECT_EQ(Sha256Of(KeptCopyPath(it->second.sha256)), it->second.sha256) << "no copy kept";
}

// The desktop's announcement to sim, as the Announce... dialog runs it.
void Announce(const CamSimProcess& sim) {
  QTemporaryDir folder;
  deskaudio::AnnounceRequest request;
  request.text = "Hello";
  request.cameras = {CameraAddress{QString::fromStdString(sim.Host()), sim.Port()}};
  request.settings.m_timeoutMs = 20000;
  request.mp3Path = folder.filePath(QStringLiteral("a.mp3")).toStdString();
  deskaudio::AnnounceJob job;
  const deskaudio::AnnounceResult result = job.Run(request, {});
  ASSERT_TRUE(result.spoken) << result.error.toStdString();
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_TRUE(result.rows[0].played) << result.rows[0].text.toStdString();
}

class DeskCardRecordTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    if (HasFatalFailure()) return;
    // A fresh inventory: an address an earlier test's camera had must not stand for two.
    m_previous = qgetenv("SONVELLE_INVENTORY_FILE");
    qputenv("SONVELLE_INVENTORY_FILE", QFile::encodeName(m_dir.filePath("cameras.json")));
  }
  void TearDown() override {
    qputenv("SONVELLE_INVENTORY_FILE", m_previous);
    ManyPageTest::TearDown();
  }
  static void Keep(const inventory::Sighting& seen) {
    const inventory::Error error =
        inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
          *changed = true;
          return inventory.Upsert(seen, inventory::NowUtc());
        });
    ASSERT_TRUE(error.ok()) << error.text.toStdString();
  }

  QByteArray m_previous;
};

TEST_F(DeskCardRecordTest, TheSlotPanelRecordsItsUploadAndPlaySoAnAnnouncementGivesItBack) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString host = QString::fromStdString(sim.Host());
  // Known by its address alone, as `cameras add HOST:PORT` keeps it.
  const QString key = host + u':' + QString::number(sim.Port());
  ASSERT_TRUE(inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
                *changed = true;
                return inventory.AddManual(key, {}, {});
              }).ok());
  ChooseCamera(host, sim.Port(), QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  const QString song = MakeMp3(QStringLiteral("opening.mp3"), 4000);
  ASSERT_NO_FATAL_FAILURE(ChooseSlotFile(1, song));
  m_script->Clear();
  m_script->QueueAnswer(QStringLiteral("File upload is completed!"), IDOK);
  Click(res::mainwindow::kUploadButton1);
  std::optional<inventory::Camera> camera = Stored(key);
  ASSERT_TRUE(camera);
  ASSERT_NO_FATAL_FAILURE(ExpectOnCard(*camera, 1, song));
  EXPECT_EQ(camera->record.started.slot, 0u) << "an upload starts nothing";

  Click(res::mainwindow::kPlayButton1);
  ASSERT_EQ(m_dlg->GetDlgItemText(res::mainwindow::kPlayButton1), QStringLiteral("Stop"));
  camera = Stored(key);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->record.started.slot, 1u);
  EXPECT_FALSE(camera->record.started.when.isEmpty());

  ASSERT_NO_FATAL_FAILURE(Announce(sim));
  EXPECT_EQ(PlayLog(sim), (std::vector<QString>{"01.mp3", "05.mp3", "01.mp3"}));
  // The announcement's own record: slot 5 holds it, and slot 1 plays again.
  camera = Stored(key);
  ASSERT_TRUE(camera);
  ASSERT_EQ(camera->record.onCard.count(kSlotCount), 1u);
  EXPECT_EQ(camera->record.onCard.at(kSlotCount).source, "the announcement");
  EXPECT_EQ(camera->record.onCard.at(kSlotCount).sha256,
            Sha256Of(QString::fromStdString(sim.StorageDir()) + QStringLiteral("/05.mp3")));
  EXPECT_EQ(camera->record.started.slot, 1u);

  Click(res::mainwindow::kPlayButton1);  // now Stop
  camera = Stored(key);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->record.started.slot, 0u) << "stopped: nothing to give back";
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("File upload is completed!")});
}

TEST_F(DeskCardRecordTest, ThePagesJobsRecordTheKnownCamerasCardsAndAddNoCamera) {
  CamSimProcess hall({"--name", "Hall", "--mac", "02:53:56:00:07:01"});
  CamSimProcess yard({"--name", "Yard", "--mac", "02:53:56:00:07:02"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  const CamSimCamera& h = hall.Camera();
  const QString key = ManyInventoryKey(QString::fromStdString(h.mac));
  Keep({QStringLiteral("Hall"), key, QString::fromStdString(h.host), h.port,
        QStringLiteral("QVM-445T"), QStringLiteral("2.10")});
  OpenPage({hall.Camera(), yard.Camera()});

  const QString song = MakeMp3(QStringLiteral("jingle.mp3"), 64 * 1024);
  ChoosePageFile(2, song);
  ClickPage(kUploadButton1 + 1);
  ASSERT_TRUE(WaitIdle());
  std::optional<inventory::Camera> camera = Stored(key);
  ASSERT_TRUE(camera);
  ASSERT_NO_FATAL_FAILURE(ExpectOnCard(*camera, 2, song));

  ClickPage(kPlayButton1 + 1);
  ASSERT_TRUE(WaitIdle());
  camera = Stored(key);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->record.started.slot, 2u);
  EXPECT_FALSE(Stored(ManyInventoryKey(QString::fromStdString(yard.Camera().mac))).has_value())
      << "a job adds no camera";

  ASSERT_NO_FATAL_FAILURE(Announce(hall));
  EXPECT_EQ(PlayLog(hall), (std::vector<QString>{"02.mp3", "05.mp3", "02.mp3"}));

  ClickPage(kPlayButton1 + 1);  // Stop on both
  ASSERT_TRUE(WaitIdle());
  camera = Stored(key);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->record.started.slot, 0u);
}

// Identify says the name in the slot an upload of the page filled, then gives the slot its sound
// back from the copy kept of it; without the copy it says the sound is lost.
TEST_F(DeskCardRecordTest, IdentifyGivesBackTheSlotThePageFilled) {
  CamSimProcess hall({"--name", "Hall", "--mac", "02:53:56:00:07:03"});
  CamSimProcess yard({"--name", "Yard", "--mac", "02:53:56:00:07:04"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  const CamSimCamera& h = hall.Camera();
  const QString key = ManyInventoryKey(QString::fromStdString(h.mac));
  Keep({QStringLiteral("Hall"), key, QString::fromStdString(h.host), h.port,
        QStringLiteral("QVM-445T"), QStringLiteral("2.10")});
  OpenPage({hall.Camera(), yard.Camera()});
  const QString song = MakeMp3(QStringLiteral("jingle.mp3"), 32 * 1024);
  ChoosePageFile(kSlotCount, song);
  ClickPage(kUploadButton1 + kSlotCount - 1);
  ASSERT_TRUE(WaitIdle());
  const QString stored = QString::fromStdString(hall.StorageDir()) + QStringLiteral("/05.mp3");
  ASSERT_EQ(Sha256Of(stored), Sha256Of(song));

  const struct {
    const char* name;
    bool copyKept;
    QString hall;  // the row's result
    bool back;     // the card holds the song again
  } cases[] = {
      {"copy kept", true, QStringLiteral("said its name; slot 5 has 'jingle.mp3' back"), true},
      {"copy lost", false,
       QStringLiteral("said its name; slot 5 held 'jingle.mp3', of which no copy is kept: it "
                      "cannot be put back (upload it again)"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.copyKept) {
      ASSERT_TRUE(QFile::remove(KeptCopyPath(Sha256Of(song))));
    }
    ClickPage(kIdentifyButton);
    ASSERT_TRUE(testapp::WaitUntil([&] { return Result(0).startsWith("said its name"); }, 60000))
        << Result(0).toStdString();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Result(0), c.hall);
    EXPECT_EQ(Result(1), "said its name") << "nothing known of its slot: its name stays";
    EXPECT_EQ(Sha256Of(stored) == Sha256Of(song), c.back);
    EXPECT_EQ(PlayLog(hall).back(), "05.mp3") << "the name was said there";
  }
  // The song could not come back the second time: the record says what the card holds.
  const std::optional<inventory::Camera> camera = Stored(key);
  ASSERT_TRUE(camera);
  ASSERT_EQ(camera->record.onCard.count(kSlotCount), 1u);
  EXPECT_EQ(camera->record.onCard.at(kSlotCount).source, "the announcement");
  EXPECT_EQ(camera->record.onCard.at(kSlotCount).sha256, Sha256Of(stored));
}

}  // namespace
}  // namespace testmany
