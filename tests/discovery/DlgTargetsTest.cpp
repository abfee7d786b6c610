// SPDX-License-Identifier: MIT
// The search targets dialog and its way in from the search page, under the offscreen
// platform, with a private settings store, against a simulated camera that only a unicast
// probe to 127.0.0.2 reaches.
#include "discovery/DlgTargets.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include <gtest/gtest.h>

#include "discovery/DlgSearch.h"
#include "discovery/SearchTargetStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "tests/discovery/GuiHarness.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitUntil.h"

namespace {

using discovery::testing::OpenSearchPage;
using discovery::testing::RecordingWindow;
using discovery::testing::UseDiscoveryPort;
using discovery::testing::WaitForSearchEnd;
using discovery::testing::WhenDialogShows;
using sonvelle::test::CamSimProcess;
using sonvelle::test::WaitUntil;
using namespace platform::ui;

constexpr int kIdRescan = res::search::kRescanButton;

// Reads column 0 in display order. A missing list gives an empty result instead of a crash, so a
// wrong control id shows up as a failed comparison in the test.
QStringList Listed(CDialog* dialog) {
  QStringList rows;
  auto* list = dialog->Item<QTreeWidget>(res::kTargetsList);
  for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
    rows << list->topLevelItem(i)->text(0);
  return rows;
}

// setText replaces whatever the edit held, so a target refused earlier is not prepended to the
// next one.
void Type(CDialog* dialog, const QString& text) {
  dialog->Item<QLineEdit>(res::kTargetsEdit)->setText(text);
}
// click() runs the button's handlers before it returns, so a test can look at the dialog's state
// on the very next line. On a disabled button it does nothing.
void Click(CDialog* dialog, int id) { dialog->Item<QPushButton>(id)->click(); }

// Loads from the store afresh, so it shows what was really saved and not what a dialog holds in
// memory.
QStringList Stored() {
  QStringList list;
  EXPECT_EQ(discovery::LoadSearchTargets(&list), 0);
  return list;
}

class TargetsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.Create(nullptr);
    m_parent.show();
    SetMainWindow(&m_parent);
  }
  // Runs before the fixture's members are destroyed, so the main window pointer never outlives
  // m_parent.
  void TearDown() override { SetMainWindow(nullptr); }

  // Declared first and so destroyed last: the window and the scripted dialogs go while the private
  // store still exists.
  PrivateRegistry m_registry;
  RecordingWindow m_parent;
  // Lenient: each test compares the whole list of boxes shown, which an unexpected one breaks.
  ScriptedDialogs m_dialogs;
};

TEST_F(TargetsDialogTest, EditsTheListAndOkSavesIt) {
  ASSERT_EQ(discovery::SaveSearchTargets({"10.0.0.1"}), 0);
  QStringList shownAtFirst, afterBadAdd, afterAdds, afterRemove;
  QStringList messages;
  // The script has to be set before DoModal, which returns only once the dialog has ended. The
  // snapshots are taken inside it and compared afterwards.
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    shownAtFirst = Listed(dialog);
    Type(dialog, QStringLiteral("bogus"));
    Click(dialog, res::kTargetsAdd);
    // A /21 holds 2^(32-21) = 2048 addresses, twice the 1024 allowed.
    Type(dialog, QStringLiteral("10.0.0.0/21"));
    Click(dialog, res::kTargetsAdd);
    afterBadAdd = Listed(dialog);
    messages = m_dialogs.MessageTexts();
    Type(dialog, QStringLiteral("192.168.7.77/24"));
    Click(dialog, res::kTargetsAdd);
    EXPECT_EQ(dialog->GetDlgItemText(res::kTargetsEdit), "") << "an added target leaves the edit";
    Type(dialog, QStringLiteral("192.168.7.0/24"));
    Click(dialog, res::kTargetsAdd);
    afterAdds = Listed(dialog);
    auto* list = dialog->Item<QTreeWidget>(res::kTargetsList);
    list->setCurrentItem(list->topLevelItem(0));
    Click(dialog, res::kTargetsRemove);
    afterRemove = Listed(dialog);
    Type(dialog, QStringLiteral(" 127.0.0.2 "));  // still in the edit at OK: added too
    Click(dialog, IDOK);
  });
  CDlgTargets dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shownAtFirst, QStringList{"10.0.0.1"});
  EXPECT_EQ(afterBadAdd, QStringList{"10.0.0.1"});
  EXPECT_EQ(
      messages,
      (QStringList{
          "\"bogus\" is not a search target: not an IPv4 address or range (ADDR or ADDR/PREFIX).",
          "\"10.0.0.0/21\" is not a search target: the range is larger than a /22 (1024 "
          "addresses).",
      }));
  EXPECT_EQ(afterAdds, (QStringList{"10.0.0.1", "192.168.7.0/24"}));
  EXPECT_EQ(afterRemove, QStringList{"192.168.7.0/24"});
  EXPECT_EQ(Stored(), (QStringList{"192.168.7.0/24", "127.0.0.2"}));
}

TEST_F(TargetsDialogTest, CancelAndARefusedOkSaveNothing) {
  ASSERT_EQ(discovery::SaveSearchTargets({"10.0.0.1"}), 0);
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    Type(dialog, QStringLiteral("10.0.0.2"));
    // The target is already in the dialog's list when Cancel comes, so this shows that Add alone
    // does not write to the store.
    Click(dialog, res::kTargetsAdd);
    Click(dialog, IDCANCEL);
  });
  CDlgTargets cancelled;
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(Stored(), QStringList{"10.0.0.1"});

  bool stayedOpen = false;
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    // OK checks the text left in the edit just as Add does. A /8 spans 2^24 addresses, far over
    // the limit.
    Type(dialog, QStringLiteral("10.0.0.2/8"));
    Click(dialog, IDOK);  // refused: the dialog stays for a correction
    // Must be read before the Cancel below, which ends the dialog in either case.
    stayedOpen = !dialog->IsEnded();
    Click(dialog, IDCANCEL);
  });
  CDlgTargets refused;
  EXPECT_EQ(refused.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Stored(), QStringList{"10.0.0.1"});
}

// Another program (the command line, a second window) changes the list while the dialog is
// open: OK applies only this dialog's own adds and removes, so neither side's change is lost.
TEST_F(TargetsDialogTest, OkKeepsWhatAnotherProgramChangedMeanwhile) {
  ASSERT_EQ(discovery::SaveSearchTargets({"10.0.0.1", "10.0.0.2"}), 0);
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    ASSERT_EQ(discovery::SaveSearchTargets({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), 0);
    auto* list = dialog->Item<QTreeWidget>(res::kTargetsList);
    list->setCurrentItem(list->topLevelItem(0));  // 10.0.0.1
    Click(dialog, res::kTargetsRemove);
    Type(dialog, QStringLiteral("10.0.0.4"));
    Click(dialog, IDOK);
  });
  CDlgTargets dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Stored(), (QStringList{"10.0.0.2", "10.0.0.3", "10.0.0.4"}));
}

TEST_F(TargetsDialogTest, DamagedStoreIsSaidAndNotOverwritten) {
  // Written straight to the store's file, since saving through the store would produce a
  // well-formed one.
  const QByteArray damaged = "SONVELLE-REGISTRY 1\nvalue\n";
  QFile file(m_registry.path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();
  bool okEnabled = true, addEnabled = true;
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    // With OK and Add both off, the user has no way to replace the unreadable list with an empty
    // one.
    okEnabled = dialog->IsDlgItemEnabled(IDOK);
    addEnabled = dialog->IsDlgItemEnabled(res::kTargetsAdd);
    Click(dialog, IDCANCEL);
  });
  CDlgTargets dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(addEnabled);
  ASSERT_EQ(m_dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(m_dialogs.MessageTexts()[0].startsWith(
      "The search targets could not be read: the settings store is damaged"))
      << m_dialogs.MessageTexts()[0].toStdString();
  // Compared byte for byte, so even a rewrite of the same content in another form would fail.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
}

// A camera on 127.0.0.2 whose discovery port listens there alone.
CamSimProcess FarCamera() {
  return CamSimProcess({"--bind", "127.0.0.2", "--discovery-bind", "127.0.0.2", "--name", "Far"});
}

class SearchPageTargetsTest : public TargetsDialogTest {
 protected:
  std::unique_ptr<CDlgSearch> OpenPage(uint16_t discoveryPort) {
    return OpenSearchPage(&m_parent, discoveryPort);
  }
  // Column 2 of the page's list is the IP address.
  static QStringList Ips(const CDlgSearch& page) {
    QStringList ips;
    for (int i = 0; i < page.m_cameraList->topLevelItemCount(); ++i)
      ips << page.m_cameraList->topLevelItem(i)->text(2);
    return ips;
  }
};

TEST_F(SearchPageTargetsTest, TargetsSetFromTheListsMenuReachTheCameraOnRescan) {
  CamSimProcess sim(FarCamera());
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  // The first search has to end empty, or the later find would not prove that the stored target
  // made the difference.
  WaitForSearchEnd(*page);
  EXPECT_TRUE(Ips(*page).isEmpty()) << "the broadcasts do not reach it";
  EXPECT_EQ(m_dialogs.MessageTexts(), QStringList{"Camera not found!"});

  QTreeWidget* list = page->m_cameraList;
  EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  QAction* item = nullptr;
  // The action is found by its object name, the menu item's id in decimal, so the visible text can
  // be checked separately.
  for (QAction* a : list->actions())
    if (a->objectName() == QString::number(res::kTargetsMenuItem)) item = a;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Search targets...");
  WhenDialogShows(res::kTargetsTemplate, [&](CDialog* dialog) {
    Type(dialog, QStringLiteral("127.0.0.0/30"));
    Click(dialog, res::kTargetsAdd);
    Click(dialog, IDOK);
  });
  // Returns only after the modal dialog has closed, so the store can be checked at once.
  item->trigger();
  EXPECT_EQ(Stored(), QStringList{"127.0.0.0/30"});
  // Rescan is disabled while a search runs, so an enabled button means none was started.
  EXPECT_TRUE(page->IsDlgItemEnabled(kIdRescan)) << "the dialog starts no search of its own";
  EXPECT_TRUE(Ips(*page).isEmpty());

  page->Item<QPushButton>(kIdRescan)->click();
  WaitForSearchEnd(*page);
  // Fatal on a mismatch, because the next check dereferences row 0.
  ASSERT_EQ(Ips(*page), QStringList{"127.0.0.2"});
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Far");
  EXPECT_EQ(m_dialogs.MessageTexts(), QStringList{"Camera not found!"})
      << "found, so no second message";
}

TEST_F(SearchPageTargetsTest, StoredTargetsReachTheCameraOnTheFirstSearch) {
  // Saved before the page is opened, because opening it starts the first search.
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2"}), 0);
  CamSimProcess sim(FarCamera());
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  WaitForSearchEnd(*page);
  EXPECT_EQ(Ips(*page), QStringList{"127.0.0.2"});
  EXPECT_TRUE(m_dialogs.MessageTexts().isEmpty());
}

}  // namespace
