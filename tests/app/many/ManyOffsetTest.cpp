// SPDX-License-Identifier: MIT
// "Set offset" on the page for many cameras, offscreen against real simulated cameras with
// the inventory in the test's private file: the chosen cameras keep the offset (one the
// inventory did not know is kept as the search found it), the others are left alone, and a
// bad offset or no choice says why and changes nothing.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "inventory/CameraRecords.h"
#include "inventory/InventoryStore.h"
#include "tests/app/many/ManyPageSupport.h"

namespace testmany {
namespace {

QString MacOf(const CamSimCamera& camera) {
  QString mac = QString::fromStdString(camera.mac);
  for (int at = 10; at > 0; at -= 2) mac.insert(at, u':');
  return mac;
}

// The camera's own offset in the inventory, or a note why there is none.
QString OffsetOf(const CamSimCamera& camera) {
  inventory::Inventory inventory;
  if (!inventory::LoadInventory(&inventory).ok()) return QStringLiteral("<unreadable>");
  const inventory::Camera* known = inventory.Find(MacOf(camera));
  return known ? QString::number(known->record.loudnessOffset) : QStringLiteral("<unknown>");
}

// The simulated cameras' MACs are the same in every test: each test keeps its own inventory.
class ManyOffsetTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    m_previous = qgetenv("SONVELLE_INVENTORY_FILE");
    qputenv("SONVELLE_INVENTORY_FILE", QFile::encodeName(m_dir.filePath("cameras.json")));
  }
  void TearDown() override {
    qputenv("SONVELLE_INVENTORY_FILE", m_previous);
    ManyPageTest::TearDown();
  }
  QByteArray m_previous;
  void Choose(std::initializer_list<int> rows) {
    Page()->Table()->clearSelection();
    for (int row : rows) Page()->Table()->topLevelItem(row)->setSelected(true);
  }
};

TEST_F(ManyOffsetTest, TheChosenCamerasKeepTheOffset) {
  CamSimProcess sims({"--count", "3"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  OpenPage({sims.Camera(0), sims.Camera(1), sims.Camera(2)});
  Page()->SetDlgItemText(kOffsetEdit, QStringLiteral("-4"));
  Choose({0, 2});
  ClickPage(kSetOffsetButton);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
  EXPECT_EQ(OffsetOf(sims.Camera(0)), "-4");
  EXPECT_EQ(OffsetOf(sims.Camera(1)), "<unknown>") << "a camera not chosen was kept";
  EXPECT_EQ(OffsetOf(sims.Camera(2)), "-4");
  EXPECT_EQ(Result(0), "loudness offset -4 dB kept");

  Page()->SetDlgItemText(kOffsetEdit, QStringLiteral("+6"));
  Choose({2});
  ClickPage(kSetOffsetButton);
  EXPECT_EQ(OffsetOf(sims.Camera(0)), "-4");
  EXPECT_EQ(OffsetOf(sims.Camera(2)), "6");
}

TEST_F(ManyOffsetTest, ABadOffsetOrNoChoiceSaysWhyAndKeepsNothing) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  const struct {
    const char* text;
    bool choose;
    const char* says;
  } cases[] = {
      {"7", true,
       "The offset was not kept: '7': a loudness offset is a whole number of dB from -6 to +6."},
      {"loud", true,
       "The offset was not kept: 'loud': a loudness offset is a whole number of dB from -6 to "
       "+6."},
      {"-2", false, "Choose the cameras in the list first."},
  };
  for (const auto& c : cases) {
    Page()->SetDlgItemText(kOffsetEdit, QString::fromLatin1(c.text));
    if (c.choose)
      Choose({0});
    else
      Choose({});
    m_script->QueueAnswer(QString::fromLatin1(c.says), IDOK);
    ClickPage(kSetOffsetButton);
    ASSERT_FALSE(Messages().isEmpty()) << c.text;
    EXPECT_EQ(Messages().last(), QString::fromLatin1(c.says));
    EXPECT_EQ(OffsetOf(sim.Camera()), "<unknown>") << c.text;
  }
}

}  // namespace
}  // namespace testmany
