// SPDX-License-Identifier: MIT
// From the search page to the page for many cameras: three cameras selected at once, one login
// for all of them checked on each, the camera that refuses it marked and left out, the others
// shown on the page; and every camera the search found kept in the inventory.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "discovery/SearchTargetStore.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/discovery/GuiHarness.h"

namespace testmany {
namespace {

// A camera on its own loopback address whose discovery port listens there alone, so that
// three simulators share one discovery port and each is found by a probe to its address.
CamSimProcess CameraAt(const std::string& address, const std::string& name, const std::string& mac,
                       const std::string& password, std::vector<std::string> more = {}) {
  std::vector<std::string> flags{"--bind", address, "--discovery-bind", address, "--name", name,
                                 "--mac",  mac};
  flags.insert(flags.end(), more.begin(), more.end());
  return CamSimProcess(
      flags, {"SONVELLE_CAMSIM_PASSWORD=" + password,
              "SONVELLE_DISCOVERY_PORT=" + qgetenv("SONVELLE_DISCOVERY_PORT").toStdString()});
}

TEST_F(ManyPageTest, ThreeChosenOneRefusesTheLoginTheOthersOpenThePage) {
  qputenv("SONVELLE_INVENTORY_FILE", m_dir.filePath("cameras.json").toLocal8Bit());
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2", "127.0.0.3"}), 0);
  CamSimProcess alpha = CameraAt("127.0.0.1", "Alpha", "02:53:56:00:00:0A", "pw");
  CamSimProcess bravo = CameraAt("127.0.0.2", "Bravo", "02:53:56:00:00:0B", "pw");
  CamSimProcess charlie = CameraAt("127.0.0.3", "Charlie", "02:53:56:00:00:0C", "other");
  for (const CamSimProcess* sim : {&alpha, &bravo, &charlie})
    ASSERT_TRUE(sim->Started()) << sim->Error();

  CDlgSearch* search = m_dlg->m_searchPage;
  discovery::testing::WaitForSearchEnd(*search);
  search->Item<QPushButton>(res::search::kRescanButton)->click();
  discovery::testing::WaitForSearchEnd(*search);
  QTreeWidget* list = search->m_cameraList;
  ASSERT_EQ(list->topLevelItemCount(), 3);

  // One search, one inventory update with all three.
  inventory::Inventory known;
  ASSERT_TRUE(inventory::LoadInventory(&known).ok());
  std::set<QString> macs;
  for (const inventory::Camera& camera : known.cameras()) macs.insert(camera.mac);
  EXPECT_EQ(macs,
            (std::set<QString>{"02:53:56:00:00:0A", "02:53:56:00:00:0B", "02:53:56:00:00:0C"}));

  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(list->selectedItems().size(), 3);

  // The dialog shows once; a password no camera takes is refused as for one camera.
  int loginsShown = 0;
  m_script->QueueAnswer("Authentication failed!", IDOK);
  discovery::testing::WhenDialogShows(res::kLoginTemplate, [&](CDialog* login) {
    ++loginsShown;
    QTest::keyClicks(login->GetDlgItem(res::login::kUserNameEdit), "admin");
    QTest::keyClicks(login->GetDlgItem(res::login::kPasswordEdit), "nobody's");
    login->Item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(login->isVisible()) << "all refused: the dialog stays";
    login->Item<QLineEdit>(res::login::kPasswordEdit)->clear();
    QTest::keyClicks(login->GetDlgItem(res::login::kPasswordEdit), "pw");
    login->Item<QPushButton>(IDOK)->click();
  });
  search->Item<QPushButton>(IDOK)->click();
  EXPECT_EQ(loginsShown, 1);
  EXPECT_EQ(Messages(), QStringList{"Authentication failed!"});
  for (const CamSimProcess* sim : {&alpha, &bravo, &charlie})
    EXPECT_EQ(sim->Status()["requests"].toObject()["login"].toInt(), 2) << sim->Camera().name;

  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    const bool refused = row->text(0) == "Charlie";
    EXPECT_EQ(row->data(0, CDlgSearch::kRefusedRole).toBool(), refused)
        << row->text(0).toStdString();
    EXPECT_EQ(row->toolTip(0).isEmpty(), !refused);
  }
  ASSERT_TRUE(testapp::WaitUntil([this] { return Page() != nullptr && Page()->isVisible(); }));
  EXPECT_TRUE(search->isHidden());
  ASSERT_TRUE(WaitIdle());
  std::set<QString> shown;
  for (int row = 0; row < Page()->Table()->topLevelItemCount(); ++row) {
    shown.insert(Cell(row, 0));
    EXPECT_EQ(Cell(row, 2), "QVM-445T");
  }
  EXPECT_EQ(shown, (std::set<QString>{"Alpha", "Bravo"}));
  EXPECT_EQ(charlie.Status()["requests"].toObject()["list"].toInt(), 0)
      << "the refusing camera is left out";
  EXPECT_EQ(alpha.Status()["requests"].toObject()["list"].toInt(), 1);
}

}  // namespace
}  // namespace testmany
