// SPDX-License-Identifier: MIT
// The page's health checks, offscreen against real simulated cameras: each row's State follows
// its camera, a camera that went away loses what its row said it held, the check box stops and
// restarts the checks, and Play reads Stop while its slot plays on the rows it would act on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QTreeWidget>

#include "app/ManyHealth.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"

namespace testmany {
namespace {

// A search keeps every camera it finds in the inventory; the page checks those it knows.
void KeepAsSearchFound(const std::vector<CamSimCamera>& cameras) {
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        for (const CamSimCamera& c : cameras) {
          ManyCamera page;
          page.mac = QString::fromStdString(c.mac);
          const inventory::Sighting seen{QString::fromStdString(c.name), ManyInventoryKey(page),
                                         QString::fromStdString(c.host), c.port,
                                         QStringLiteral("QVM-445T"),     QStringLiteral("2.10")};
          if (inventory::Error e = inventory.Upsert(seen, inventory::NowUtc()); !e.ok()) return e;
        }
        *changed = true;
        return inventory::Error{};
      });
  ASSERT_TRUE(error.ok()) << error.text.toStdString();
}

void PutOnCard(const CamSimProcess& sim, const char* name) {
  QFile stored(QString::fromStdString(sim.StorageDir()) + "/" + name);
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("ID3");
}

class ManyHealthTest : public ManyPageTest {
 protected:
  void TearDown() override {
    ManyPageTest::TearDown();
    ManyHealthPacing() = m_pace;
  }
  // Rounds a moment apart, and a camera offline at its first failed check.
  void Hurry() {
    ManyHealthPacing().interval = std::chrono::milliseconds(300);
    ManyHealthPacing().offlineAfter = 1;
  }
  QString State(int row) const { return Cell(row, kManyStateColumn); }

  const ManyHealthPace m_pace = ManyHealthPacing();
  PrivateRegistry m_registry;  // the uploads lease the receive time-out
};

TEST_F(ManyHealthTest, EachRowFollowsItsCameraAndOneThatWentAwaySaysOffline) {
  Hurry();
  // Each its own MAC, by which the inventory knows it.
  CamSimProcess hall({"--name", "Hall", "--mac", "02:53:56:00:10:01"});
  auto yard = std::make_unique<CamSimProcess>(
      std::vector<std::string>{"--name", "Yard", "--mac", "02:53:56:00:10:02"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard->Started()) << yard->Error();
  PutOnCard(*yard, "03.mp3");
  const CamSimCamera yardCamera = yard->Camera();
  KeepAsSearchFound({hall.Camera(), yardCamera});
  OpenPage({hall.Camera(), yardCamera});
  ASSERT_EQ(Page()->Table()->headerItem()->text(kManyStateColumn), "State");
  ASSERT_EQ(SlotCell(1, 3), "on the card");
  ASSERT_TRUE(testapp::WaitUntil(
      [&] { return State(0).startsWith("online") && State(1).startsWith("online"); }, 30000))
      << State(0).toStdString() << " / " << State(1).toStdString();
  EXPECT_TRUE(State(1).contains("last seen ")) << State(1).toStdString();

  // Gone: its row no longer claims a music list or a card's slots, and the other stays online.
  ASSERT_TRUE(yard->StopAndHoldPorts());
  ASSERT_TRUE(testapp::WaitUntil([&] { return State(1).startsWith("offline: "); }, 30000))
      << State(1).toStdString();
  EXPECT_TRUE(State(1).contains("last seen ")) << "when it last answered";
  EXPECT_EQ(Result(1), "");
  EXPECT_EQ(SlotCell(1, 3), "");
  EXPECT_TRUE(State(0).startsWith("online")) << State(0).toStdString();
  // The states are the inventory's, as a check from the command line keeps them.
  inventory::Inventory stored;
  ASSERT_TRUE(inventory::LoadInventory(&stored).ok());
  ManyCamera yardRow;
  yardRow.mac = QString::fromStdString(yardCamera.mac);
  const inventory::Camera* kept = stored.Find(ManyInventoryKey(yardRow));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->health.state, inventory::HealthState::Offline);
}

TEST_F(ManyHealthTest, TheBoxIsOnAtFirstAndStopsAndRestartsTheChecks) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  KeepAsSearchFound({sim.Camera()});
  OpenPage({sim.Camera()});
  QCheckBox* box = Page()->HealthCheck();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), "Check every 15 s");
  EXPECT_EQ(box->accessibleName(), box->text());
  EXPECT_FALSE(box->toolTip().isEmpty());
  EXPECT_TRUE(Page()->HealthChecking());
  EXPECT_EQ(State(0), "") << "the page's own music list said how it is; no check came yet";

  box->click();
  EXPECT_FALSE(Page()->HealthChecking());
  Hurry();
  box->click();
  EXPECT_TRUE(Page()->HealthChecking());
  ASSERT_TRUE(testapp::WaitUntil([&] { return State(0).startsWith("online"); }, 30000))
      << State(0).toStdString();
  // Back ends them with the page.
  ClickPage(kBackButton);
  ASSERT_TRUE(testapp::WaitUntil([this] { return Page() == nullptr; }));
}

TEST_F(ManyHealthTest, PlayReadsStopWhileItsSlotPlaysOnTheChosenRows) {
  CamSimProcess hall({"--name", "Hall"});
  CamSimProcess yard({"--name", "Yard"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  PutOnCard(hall, "02.mp3");
  PutOnCard(yard, "02.mp3");
  OpenPage({hall.Camera(), yard.Camera()});
  QTreeWidget* table = Page()->Table();
  const int play2 = SlotControlsOf(2).playButton;

  // Chosen rows alone take Play.
  table->topLevelItem(0)->setSelected(true);
  ClickPage(play2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(hall.Status()["playing"].toString(), "02.mp3");
  EXPECT_EQ(yard.Status()["playing"].toString(), "");
  EXPECT_EQ(State(0), "playing 02");
  EXPECT_EQ(State(1), "");

  struct Choice {
    const char* name;
    std::vector<int> chosen;
    const char* caption;
  };
  const Choice choices[] = {
      {"the row that plays", {0}, "Stop"},
      {"a row that does not", {1}, "Play"},
      {"both", {0, 1}, "Stop"},
      {"none, so every camera", {}, "Stop"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    table->clearSelection();
    for (int row : c.chosen) table->topLevelItem(row)->setSelected(true);
    EXPECT_EQ(Page()->GetDlgItemText(play2), c.caption);
    EXPECT_EQ(Page()->GetDlgItem(play2)->accessibleName(), c.caption);
  }

  // Play on the row that does not play starts it there; Stop with none chosen stops both.
  table->clearSelection();
  table->topLevelItem(1)->setSelected(true);
  ClickPage(play2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(yard.Status()["playing"].toString(), "02.mp3");
  table->clearSelection();
  ClickPage(play2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(hall.Status()["playing"].toString(), "");
  EXPECT_EQ(yard.Status()["playing"].toString(), "");
  EXPECT_EQ(Page()->GetDlgItemText(play2), "Play");
  EXPECT_EQ(State(0), "");
}

}  // namespace
}  // namespace testmany
