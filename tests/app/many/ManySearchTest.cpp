// SPDX-License-Identifier: MIT
// From the search page to the page for many cameras: cameras selected at once, one login
// handed to each and checked by the page off the window's thread, the camera that refuses it
// kept in a greyed row with the cause until "Log in again" lets it in; a camera slow to answer
// holds its row and never the window; and every camera the search found kept in the inventory.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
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

// Runs a search that finds the cameras of the search targets and 127.0.0.1, selects every row
// and logs in to all with one login dialog; returns once the page shows.
void LogInToAll(CDlgSearch* search, int expectRows, const char* password,
                const std::function<CDlgMany*()>& page) {
  discovery::testing::WaitForSearchEnd(*search);
  search->Item<QPushButton>(res::search::kRescanButton)->click();
  discovery::testing::WaitForSearchEnd(*search);
  QTreeWidget* list = search->m_cameraList;
  ASSERT_EQ(list->topLevelItemCount(), expectRows);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(list->selectedItems().size(), expectRows);
  int loginsShown = 0;
  discovery::testing::WhenDialogShows(res::kLoginTemplate, [&](CDialog* login) {
    ++loginsShown;
    QTest::keyClicks(login->GetDlgItem(res::login::kUserNameEdit), "admin");
    QTest::keyClicks(login->GetDlgItem(res::login::kPasswordEdit), password);
    login->Item<QPushButton>(IDOK)->click();
    EXPECT_FALSE(login->isVisible()) << "the page checks the logins, not the dialog";
  });
  search->Item<QPushButton>(IDOK)->click();
  EXPECT_EQ(loginsShown, 1);
  ASSERT_TRUE(testapp::WaitUntil([&] { return page() != nullptr && page()->isVisible(); }));
  EXPECT_TRUE(search->isHidden());
}

int Requests(const CamSimProcess& sim, const char* kind) {
  return sim.Status()["requests"].toObject()[kind].toInt();
}

TEST_F(ManyPageTest, OneRefusesTheLoginAndKeepsAGreyedRowUntilLogInAgainLetsItIn) {
  qputenv("SONVELLE_INVENTORY_FILE", m_dir.filePath("cameras.json").toLocal8Bit());
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2", "127.0.0.3"}), 0);
  CamSimProcess alpha = CameraAt("127.0.0.1", "Alpha", "02:53:56:00:00:0A", "pw");
  CamSimProcess bravo = CameraAt("127.0.0.2", "Bravo", "02:53:56:00:00:0B", "pw");
  CamSimProcess charlie = CameraAt("127.0.0.3", "Charlie", "02:53:56:00:00:0C", "other");
  for (const CamSimProcess* sim : {&alpha, &bravo, &charlie})
    ASSERT_TRUE(sim->Started()) << sim->Error();

  CDlgSearch* search = m_dlg->m_searchPage;
  LogInToAll(search, 3, "pw", [this] { return Page(); });
  if (HasFatalFailure()) return;
  // One search, one inventory update with all three.
  inventory::Inventory known;
  ASSERT_TRUE(inventory::LoadInventory(&known).ok());
  std::set<QString> macs;
  for (const inventory::Camera& camera : known.cameras()) macs.insert(camera.mac);
  EXPECT_EQ(macs,
            (std::set<QString>{"02:53:56:00:00:0A", "02:53:56:00:00:0B", "02:53:56:00:00:0C"}));

  ASSERT_TRUE(testapp::WaitUntil([this] { return !Page()->LoginsPending(); }, kJobBoundMs));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(testapp::WaitUntil([&] { return Requests(alpha, "list") == 1; }, kJobBoundMs));
  EXPECT_TRUE(Messages().isEmpty()) << "a refusal is said in its row, not in a box";
  ASSERT_EQ(Page()->Table()->topLevelItemCount(), 3);
  int charlieRow = -1;
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Cell(row, 2), "QVM-445T");
    if (Cell(row, 0) == "Charlie") charlieRow = row;
  }
  ASSERT_GE(charlieRow, 0);
  QTreeWidgetItem* item = Page()->Table()->topLevelItem(charlieRow);
  EXPECT_EQ(Result(charlieRow), "left out: the camera refused the login");
  EXPECT_EQ(item->toolTip(0), "left out: the camera refused the login");
  EXPECT_EQ(item->foreground(0).color(),
            QApplication::palette().color(QPalette::Disabled, QPalette::Text));
  for (int row = 0; row < 3; ++row)
    if (row != charlieRow) {
      EXPECT_EQ(Page()->Table()->topLevelItem(row)->foreground(0), QBrush()) << row;
      EXPECT_FALSE(Result(row).startsWith("left out")) << row;
    }
  EXPECT_EQ(Page()->windowTitle(), "2 of 3 cameras");
  EXPECT_TRUE(m_dlg->windowTitle().endsWith(" - 2 of 3 cameras"))
      << m_dlg->windowTitle().toStdString();
  for (const CamSimProcess* sim : {&alpha, &bravo, &charlie})
    EXPECT_EQ(Requests(*sim, "login"), 1) << sim->Camera().name;
  EXPECT_EQ(Requests(charlie, "list"), 0) << "the refusing camera takes no part in jobs";

  // Log in again asks for the left-out camera alone, with its own password.
  ASSERT_TRUE(Page()->IsDlgItemEnabled(kLoginAgainButton));
  discovery::testing::WhenDialogShows(res::kLoginTemplate, [&](CDialog* login) {
    QTest::keyClicks(login->GetDlgItem(res::login::kUserNameEdit), "admin");
    QTest::keyClicks(login->GetDlgItem(res::login::kPasswordEdit), "other");
    login->Item<QPushButton>(IDOK)->click();
  });
  ClickPage(kLoginAgainButton);
  ASSERT_TRUE(testapp::WaitUntil([&] { return Requests(charlie, "list") == 1; }, kJobBoundMs));
  ASSERT_TRUE(testapp::WaitUntil([this] { return !Page()->LoginsPending(); }, kJobBoundMs));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Requests(charlie, "login"), 2);
  EXPECT_EQ(Requests(alpha, "login"), 1) << "only the left-out camera is asked again";
  EXPECT_EQ(Requests(alpha, "list"), 1);
  EXPECT_FALSE(Result(charlieRow).startsWith("left out"));
  EXPECT_EQ(item->foreground(0), QBrush());
  EXPECT_EQ(Page()->windowTitle(), "3 of 3 cameras");
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kLoginAgainButton)) << "nobody is left out";

  // Back gives the window its own title again.
  const QString title = m_dlg->windowTitle();
  ClickPage(kBackButton);
  ASSERT_TRUE(testapp::WaitUntil([&] { return Page() == nullptr; }));
  EXPECT_FALSE(m_dlg->windowTitle().contains("cameras")) << m_dlg->windowTitle().toStdString();
  EXPECT_TRUE(title.startsWith(m_dlg->windowTitle()));
}

TEST_F(ManyPageTest, ACameraAnsweringItsLoginAfterFourSecondsHoldsItsRowNotTheWindow) {
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2"}), 0);
  CamSimProcess quick =
      CameraAt("127.0.0.1", "Quick", "02:53:56:00:00:10", "pw", {"--count", "29"});
  CamSimProcess slow =
      CameraAt("127.0.0.2", "Slow", "02:53:56:00:01:00", "pw", {"--slow-ms", "4000"});
  for (const CamSimProcess* sim : {&quick, &slow}) ASSERT_TRUE(sim->Started()) << sim->Error();

  // The window's thread runs this every 10 ms; how late it comes is how long it was held.
  QElapsedTimer sinceTick;
  qint64 worstLateMs = 0;
  bool measuring = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (measuring && sinceTick.isValid())
      worstLateMs = std::max(worstLateMs, sinceTick.elapsed() - 10);
    sinceTick.restart();
  });
  ticker.start(10);
  measuring = true;
  LogInToAll(m_dlg->m_searchPage, 30, "pw", [this] { return Page(); });
  if (HasFatalFailure()) return;
  // The 29 quick cameras are in and listed while the slow one still logs in.
  bool sawItPending = false;
  ASSERT_TRUE(testapp::WaitUntil(
      [&] {
        if (Page()->LoginsPending() && Page()->windowTitle() == "29 of 30 cameras, 1 logging in")
          sawItPending = true;
        return !Page()->LoginsPending();
      },
      kJobBoundMs));
  measuring = false;
  EXPECT_TRUE(sawItPending) << "the slow login held the others back";
  EXPECT_EQ(Requests(slow, "login"), 1);
  // Generous for a loaded machine: a login waited on the window's thread would hold it 4 s.
  EXPECT_LT(worstLateMs, 500) << "the window was held " << worstLateMs << " ms";
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Page()->windowTitle(), "30 of 30 cameras");
}

}  // namespace
}  // namespace testmany
