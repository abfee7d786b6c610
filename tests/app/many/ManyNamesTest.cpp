// SPDX-License-Identifier: MIT
// The inventory's names and groups on the page for many cameras, offscreen against real
// simulated cameras: names and groups given elsewhere show, the Group selector chooses a
// group's cameras for the buttons, Rename... and Groups... edit in place and are kept, a refused
// change goes back and says why, and each job's results are kept as the command line keeps them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include "app/ManyHealth.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"

namespace testmany {
namespace {

// Uses the page's own key function with nothing but the MAC set, so the tests look a camera up
// under the key the page uses.
QString KeyOf(const CamSimCamera& c) {
  ManyCamera camera;
  camera.mac = QString::fromStdString(c.mac);
  return ManyInventoryKey(camera);
}

// The cameras as a search keeps them, then names and groups as `cameras rename/group` give them.
struct Given {
  // Not owned: the simulated camera must outlive the call that uses it.
  const CamSimCamera* camera;
  QString name;  // empty: the search's
  QStringList groups;
};
// Writes the cameras to the inventory in one update. It is meant to run before OpenPage, so that
// the page finds the names and groups already there.
void KeepInInventory(const std::vector<Given>& given) {
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        for (const Given& g : given) {
          const CamSimCamera& c = *g.camera;
          const inventory::Sighting seen{QString::fromStdString(c.name), KeyOf(c),
                                         QString::fromStdString(c.host), c.port,
                                         QStringLiteral("QVM-445T"),     QStringLiteral("2.10")};
          // The camera must be in the inventory before Rename and AddToGroup can find it by its
          // key. The first refusal leaves the loop, and the changed flag stays unset.
          if (inventory::Error e = inventory.Upsert(seen, inventory::NowUtc()); !e.ok()) return e;
          // An empty name skips Rename, which refuses one, and leaves the name from the sighting.
          if (!g.name.isEmpty())
            if (inventory::Error e = inventory.Rename(KeyOf(c), g.name); !e.ok()) return e;
          for (const QString& group : g.groups)
            if (inventory::Error e = inventory.AddToGroup(KeyOf(c), group); !e.ok()) return e;
        }
        *changed = true;
        return inventory::Error{};
      });
  // A fatal failure here ends this helper only, not the test that called it.
  ASSERT_TRUE(error.ok()) << error.text.toStdString();
}

// Reads the file afresh, so it sees what was kept and not what the page holds in memory. It
// returns a copy because the inventory is local. An unknown camera comes back with blank fields,
// so this cannot tell a missing camera from an empty one.
inventory::Camera Stored(const CamSimCamera& c) {
  inventory::Inventory inventory;
  EXPECT_TRUE(inventory::LoadInventory(&inventory).ok());
  const inventory::Camera* found = inventory.Find(KeyOf(c));
  return found ? *found : inventory::Camera{};
}

// Puts the file straight into the camera's storage, without an upload. Call it before OpenPage,
// which lists the cards. The three bytes make a file to list, not a sound to hear.
void CardHolds(const CamSimProcess& sim, const char* name) {
  QFile stored(QString::fromStdString(sim.StorageDir()) + "/" + name);
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("ID3");
}

class ManyNamesTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    // A fatal failure in the base only returns from the base, so it has to be checked before its
    // members are used.
    if (HasFatalFailure()) return;
    m_previous = qgetenv("SONVELLE_INVENTORY_FILE");
    // KeepInInventory, Stored and the page all work on this one file in the test's own directory,
    // so it is set before any of them runs.
    qputenv("SONVELLE_INVENTORY_FILE", QFile::encodeName(m_dir.filePath("cameras.json")));
    for (auto* sim : {&m_hall, &m_yard, &m_gate}) ASSERT_TRUE(sim->Started()) << sim->Error();
  }
  void TearDown() override {
    // The base goes first, so anything it still does with the inventory meets the test's file and
    // not the one given back below.
    ManyPageTest::TearDown();
    qputenv("SONVELLE_INVENTORY_FILE", m_previous);
  }
  QString Groups(int row) const { return Cell(row, kManyGroupsColumn); }
  // Rename... or Groups... on the row, typing text into the cell's editor and pressing Enter.
  void EditInPlace(int row, const char* action, const QString& text) {
    QTreeWidget* table = Page()->Table();
    // The action works on the current row, so this must come before the trigger.
    table->setCurrentItem(table->topLevelItem(row));
    QAction* chosen = nullptr;
    for (QAction* a : table->actions())
      if (a->text() == QString::fromLatin1(action)) chosen = a;
    ASSERT_NE(chosen, nullptr) << action;
    EXPECT_FALSE(chosen->toolTip().isEmpty()) << action;
    chosen->trigger();
    // The editor may be deleted once the edit ends. The QPointer then turns null, which the wait
    // below takes as closed; a plain pointer would dangle.
    QPointer<QLineEdit> editor;
    // Hidden line edits may be among the table's children; the open editor is the visible one.
    for (QLineEdit* e : table->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << "no editor in the cell";
    // Typing would otherwise add to the text already in the cell. With empty text, Enter hands
    // over an empty cell, as the refused names need.
    editor->clear();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over by a queued call.
    ASSERT_TRUE(testapp::WaitUntil([&] { return !editor || !editor->isVisible(); }));
  }

  PrivateRegistry m_registry;  // the uploads lease the receive time-out
  QByteArray m_previous;       // the inventory of the process, given back after the test
  // The inventory key is made from the MAC, so each camera needs its own; two alike would share
  // one entry.
  CamSimProcess m_hall{{"--name", "Hall", "--mac", "02:53:56:00:20:01"}};
  CamSimProcess m_yard{{"--name", "Yard", "--mac", "02:53:56:00:20:02"}};
  CamSimProcess m_gate{{"--name", "Gate", "--mac", "02:53:56:00:20:03"}};
};

TEST_F(ManyNamesTest, TheInventorysNamesAndGroupsShowAndAGroupChoosesItsCameras) {
  // Three cases: a given name with one group, the search's name with two groups, and no group at
  // all.
  KeepInInventory({{&m_hall.Camera(), "Front door", {"shop"}},
                   {&m_yard.Camera(), "", {"shop", "outside"}},
                   {&m_gate.Camera(), "", {}}});
  // All three hold the sound, so Gate stays silent at the end because it was not chosen, not
  // because its slot is empty.
  for (auto* sim : {&m_hall, &m_yard, &m_gate}) CardHolds(*sim, "01.mp3");
  OpenPage({m_hall.Camera(), m_yard.Camera(), m_gate.Camera()});
  EXPECT_EQ(Cell(0, kManyNameColumn), "Front door");
  EXPECT_EQ(Cell(1, kManyNameColumn), "Yard");
  EXPECT_EQ(Groups(0), "shop");
  // Given as shop, outside but shown in sorted order.
  EXPECT_EQ(Groups(1), "outside, shop");
  EXPECT_EQ(Groups(2), "");
  EXPECT_EQ(Page()->Table()->headerItem()->text(kManyGroupsColumn), "Groups");

  QComboBox* choice = Page()->GroupChoice();
  ASSERT_NE(choice, nullptr);
  EXPECT_TRUE(choice->isVisible());
  EXPECT_EQ(choice->accessibleName(), "Group");
  EXPECT_FALSE(choice->toolTip().isEmpty());
  QStringList items;
  for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
  // Each group is listed once, though two cameras are in shop, and the entry for all comes first.
  ASSERT_EQ(items, (QStringList{"All cameras", "outside", "shop"}));

  const auto chosenRows = [this] {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : Page()->Table()->selectedItems())
      rows.push_back(Page()->Table()->indexOfTopLevelItem(item));
    // Qt promises no order for the selected items.
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  // The order matters: outside must drop row 0 again, All cameras must clear the selection, and
  // the last shop leaves rows 0 and 1 chosen for the Play below.
  const struct {
    const char* group;
    std::vector<int> rows;
  } groups[] = {{"shop", {0, 1}}, {"outside", {1}}, {"All cameras", {}}, {"shop", {0, 1}}};
  for (const auto& g : groups) {
    SCOPED_TRACE(g.group);
    const int index = choice->findText(QString::fromLatin1(g.group));
    choice->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it itself.
    emit choice->activated(index);
    EXPECT_EQ(chosenRows(), g.rows);
  }
  // The group's cameras alone play.
  ClickPage(kPlayButton1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(m_hall.Status()["playing"].toString(), "01.mp3");
  EXPECT_EQ(m_yard.Status()["playing"].toString(), "01.mp3");
  EXPECT_EQ(m_gate.Status()["playing"].toString(), "");
}

TEST_F(ManyNamesTest, RenameAndGroupsEditInPlaceAndAreKept) {
  KeepInInventory({{&m_hall.Camera(), "", {}}, {&m_yard.Camera(), "", {}}});
  OpenPage({m_hall.Camera(), m_yard.Camera()});
  EditInPlace(0, "Rename...", "Till");
  EXPECT_EQ(Cell(0, kManyNameColumn), "Till");
  EXPECT_EQ(Stored(m_hall.Camera()).name, "Till");

  // The text is split at commas: the blank entry is dropped and the second shop merges with the
  // first, which leaves two groups.
  EditInPlace(1, "Groups...", "shop, , outside,shop");
  EXPECT_EQ(Groups(1), "outside, shop");
  EXPECT_EQ(Stored(m_yard.Camera()).groups, (std::set<QString>{"outside", "shop"}));
  // All cameras, outside and shop.
  EXPECT_EQ(Page()->GroupChoice()->count(), 3) << "the new groups can be chosen";
  // The typed list replaces the groups and does not add to them, so shop is gone.
  EditInPlace(1, "Groups...", "outside");
  EXPECT_EQ(Stored(m_yard.Camera()).groups, (std::set<QString>{"outside"}));

  // A refused name says why, and the cell goes back to the name that is kept.
  m_script->Clear();
  // Till is taken because row 0 was renamed to it above; without that step the first case would be
  // accepted.
  const struct {
    const char* name;
    QString typed;
  } refused[] = {{"a name another camera has", "Till"}, {"no name at all", ""}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    m_script->Clear();
    // The refusal shows a message, so its answer must be queued before the edit.
    m_script->QueueAnswer(IDOK);
    EditInPlace(1, "Rename...", r.typed);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("Yard was not changed: ")) << Messages()[0].toStdString();
    EXPECT_EQ(Cell(1, kManyNameColumn), "Yard") << "the cell shows what is kept";
    EXPECT_EQ(Stored(m_yard.Camera()).name, "Yard");
  }
}

TEST_F(ManyNamesTest, EachJobsResultsAreKeptForTheCamerasTheInventoryKnows) {
  // Gate is left out on purpose: it is on the page but not in the inventory.
  KeepInInventory({{&m_hall.Camera(), "", {}}});
  CardHolds(m_hall, "02.mp3");
  OpenPage({m_hall.Camera(), m_gate.Camera()});
  // Stored gives a blank result for an unknown camera, so two empty strings would match below and
  // prove nothing.
  ASSERT_FALSE(Result(0).isEmpty());
  EXPECT_EQ(Stored(m_hall.Camera()).lastResult, Result(0));
  // The Play buttons have consecutive ids, so this is slot 2, the one Hall's card holds.
  ClickPage(kPlayButton1 + 1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Result(0), "playing slot 2 (02.mp3)");
  // The play's result has replaced the list's, which was kept after opening.
  EXPECT_EQ(Stored(m_hall.Camera()).lastResult, Result(0));
  inventory::Inventory inventory;
  ASSERT_TRUE(inventory::LoadInventory(&inventory).ok());
  // Asks the inventory itself, since Stored would return a blank camera either way.
  EXPECT_EQ(inventory.Find(KeyOf(m_gate.Camera())), nullptr) << "a job adds no camera";
}

}  // namespace
}  // namespace testmany
