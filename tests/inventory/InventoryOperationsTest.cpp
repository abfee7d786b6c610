// SPDX-License-Identifier: MIT
// The inventory's changes in memory: what a search may overwrite and what it keeps, manual
// adds, names that stay unique, groups, job results, the camera limit, and re-finding.
#include <gtest/gtest.h>

#include "inventory/Inventory.h"
#include "inventory/Refind.h"
#include "tests/inventory/PrivateInventory.h"

using namespace inventory;

namespace {

const QString kMonday = QStringLiteral("2026-01-05T08:00:00Z");
const QString kTuesday = QStringLiteral("2026-01-06T08:00:00Z");

TEST(InventoryOperationsTest, SearchUpdatesTheCameraAndKeepsWhatTheUserSet) {
  Inventory inventory;
  UpsertOutcome outcome;
  ASSERT_TRUE(inventory.Upsert(SeenCamera(1, QStringLiteral("10.0.0.1")), kMonday, &outcome).ok());
  EXPECT_TRUE(outcome.added);
  const QString mac = SeenCamera(1, {}).mac;
  ASSERT_TRUE(inventory.Rename(mac, QStringLiteral("Lobby-1")).ok());
  ASSERT_TRUE(inventory.AddToGroup(mac, QStringLiteral("floor-1")).ok());
  ASSERT_TRUE(inventory.RecordResult(mac, QStringLiteral("ok")).ok());

  Sighting again = SeenCamera(1, QStringLiteral("10.0.0.99"), 8080);
  again.mac = again.mac.toLower().replace(u':', u'-');  // the same camera, spelt otherwise
  again.firmware = QStringLiteral("2.0");
  ASSERT_TRUE(inventory.Upsert(again, kTuesday, &outcome).ok());
  EXPECT_FALSE(outcome.added);
  EXPECT_TRUE(outcome.nameDiffers);

  ASSERT_EQ(inventory.cameras().size(), 1u);
  const Camera camera = inventory.cameras()[0];
  EXPECT_EQ(camera.mac, mac);
  EXPECT_EQ(camera.name, QStringLiteral("Lobby-1"));
  EXPECT_EQ(camera.host, QStringLiteral("10.0.0.99"));
  EXPECT_EQ(camera.port, 8080);
  EXPECT_EQ(camera.firmware, QStringLiteral("2.0"));
  EXPECT_EQ(camera.lastSeen, kTuesday);
  EXPECT_EQ(camera.groups, std::set<QString>{QStringLiteral("floor-1")});
  EXPECT_EQ(camera.lastResult, QStringLiteral("ok"));
}

TEST(InventoryOperationsTest, ACameraAddedByAddressBecomesTheOneASearchFindsThere) {
  Inventory inventory;
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.7:81"), QStringLiteral("Door"), {}).ok());
  ASSERT_TRUE(inventory.AddToGroup(QStringLiteral("10.0.0.7:81"), QStringLiteral("doors")).ok());
  ASSERT_TRUE(inventory.Upsert(SeenCamera(7, QStringLiteral("10.0.0.7"), 81), kMonday).ok());
  ASSERT_EQ(inventory.cameras().size(), 1u);
  const Camera camera = inventory.cameras()[0];
  EXPECT_EQ(camera.mac, SeenCamera(7, {}).mac);
  EXPECT_EQ(camera.name, QStringLiteral("Door"));
  EXPECT_EQ(camera.groups, std::set<QString>{QStringLiteral("doors")});
  EXPECT_EQ(camera.model, QStringLiteral("SC-100"));
  EXPECT_EQ(inventory.Find(QStringLiteral("10.0.0.7:81")), nullptr);
}

TEST(InventoryOperationsTest, ManualAddsAreCheckedAndNeverDuplicate) {
  Inventory inventory;
  ASSERT_TRUE(inventory
                  .AddManual(QStringLiteral("cam.local"), QStringLiteral("Hall"),
                             QStringLiteral("aa-bb-cc-dd-ee-ff"))
                  .ok());
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.2"), {}, {}).ok());
  const struct {
    const char* hostPort;
    const char* name;
    const char* mac;
    ErrorKind kind;
  } cases[] = {
      {"10.0.0.3:0", "", "", ErrorKind::Invalid},
      {"10.0.0.3:65536", "", "", ErrorKind::Invalid},
      {"10.0.0.3:+80", "", "", ErrorKind::Invalid},
      {":80", "", "", ErrorKind::Invalid},
      {"-x", "", "", ErrorKind::Invalid},
      {"a b", "", "", ErrorKind::Invalid},
      {"10.0.0.3", "", "11:22", ErrorKind::Invalid},
      {"other", "", "AA:BB:CC:DD:EE:FF", ErrorKind::Exists},  // MAC known
      {"10.0.0.2:80", "", "", ErrorKind::Exists},             // address known, no MAC
      {"10.0.0.3", "hall", "", ErrorKind::Exists},            // name taken, in case alone
  };
  for (const auto& c : cases) {
    const Error error = inventory.AddManual(
        QString::fromLatin1(c.hostPort), QString::fromLatin1(c.name), QString::fromLatin1(c.mac));
    EXPECT_EQ(error.kind, c.kind) << c.hostPort << " " << error.text.toStdString();
  }
  std::string host(kMaxHostLength + 1, 'h');
  EXPECT_EQ(inventory.AddManual(QString::fromStdString(host), {}, {}).kind, ErrorKind::Invalid);
  host.pop_back();
  EXPECT_TRUE(inventory.AddManual(QString::fromStdString(host), {}, {}).ok());
  EXPECT_EQ(inventory.cameras().size(), 3u);
}

TEST(InventoryOperationsTest, RenameKeepsNamesUnique) {
  Inventory inventory;
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.1"), QStringLiteral("A"), {}).ok());
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.2"), QStringLiteral("B"), {}).ok());
  const QString b = QStringLiteral("10.0.0.2:80");
  EXPECT_EQ(inventory.Rename(b, QStringLiteral("a")).kind, ErrorKind::Exists);
  EXPECT_EQ(inventory.Rename(b, QString()).kind, ErrorKind::Invalid);
  EXPECT_EQ(inventory.Rename(QStringLiteral("10.0.0.9:80"), QStringLiteral("C")).kind,
            ErrorKind::NotFound);
  EXPECT_TRUE(inventory.Rename(b, QStringLiteral("b")).ok());  // its own name in another case
  EXPECT_EQ(inventory.Find(b)->name, QStringLiteral("b"));
}

TEST(InventoryOperationsTest, GroupsTakeOnlyPlainNames) {
  Inventory inventory;
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.1"), {}, {}).ok());
  const QString key = QStringLiteral("10.0.0.1:80");
  const struct {
    const char* group;
    bool ok;
  } cases[] = {{"a", true},           {"Floor-2_east.v1", true}, {"", false},  {"two words", false},
               {"semi;colon", false}, {"comma,", false},         {"é", false}, {"a/b", false}};
  for (const auto& c : cases)
    EXPECT_EQ(inventory.AddToGroup(key, QString::fromUtf8(c.group)).ok(), c.ok) << c.group;
  EXPECT_EQ(inventory.AddToGroup(key, QString(kMaxGroupLength + 1, u'g')).kind, ErrorKind::Invalid);
  EXPECT_EQ(inventory.Find(key)->groups,
            (std::set<QString>{QStringLiteral("Floor-2_east.v1"), QStringLiteral("a")}));
  EXPECT_TRUE(inventory.RemoveFromGroup(key, QStringLiteral("a")).ok());
  EXPECT_EQ(inventory.RemoveFromGroup(key, QStringLiteral("a")).kind, ErrorKind::NotFound);
  EXPECT_EQ(inventory.Find(key)->groups, std::set<QString>{QStringLiteral("Floor-2_east.v1")});
}

TEST(InventoryOperationsTest, AJobResultIsAlwaysKeptButCutShort) {
  Inventory inventory;
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.1"), {}, {}).ok());
  const QString key = QStringLiteral("10.0.0.1:80");
  ASSERT_TRUE(inventory.RecordResult(key, QString(5000, u'x')).ok());
  EXPECT_EQ(inventory.Find(key)->lastResult, QString(kMaxTextLength, u'x'));
  EXPECT_EQ(inventory.RecordResult(QStringLiteral("x:1"), QStringLiteral("ok")).kind,
            ErrorKind::NotFound);
}

TEST(InventoryOperationsTest, TheCameraLimitHoldsForSearchAddAndImport) {
  Inventory inventory;
  std::vector<Camera> many;
  for (int i = 0; i < kMaxCameras; ++i) {
    Camera camera;
    camera.host = QStringLiteral("h%1").arg(i);
    many.push_back(camera);
  }
  ASSERT_TRUE(inventory.Merge(many).ok());
  EXPECT_EQ(inventory.Upsert(SeenCamera(1, QStringLiteral("x")), kMonday).kind, ErrorKind::Limit);
  EXPECT_EQ(inventory.AddManual(QStringLiteral("x"), {}, {}).kind, ErrorKind::Limit);
  Camera extra;
  extra.host = QStringLiteral("x");
  EXPECT_EQ(inventory.Merge({extra}).kind, ErrorKind::Limit);
  // Replacing a known camera adds none, so it still goes in.
  many[0].model = QStringLiteral("new");
  EXPECT_TRUE(inventory.Merge({many[0]}).ok());
  EXPECT_EQ(inventory.cameras().size(), size_t(kMaxCameras));
  EXPECT_EQ(inventory.cameras()[0].model, QStringLiteral("new"));
}

TEST(InventoryOperationsTest, RefindMovesCamerasFoundAtNewAddresses) {
  Inventory inventory;
  for (int n = 1; n <= 3; ++n)
    ASSERT_TRUE(inventory.Upsert(SeenCamera(n, QStringLiteral("10.0.0.%1").arg(n)), kMonday).ok());
  ASSERT_TRUE(inventory.Rename(SeenCamera(2, {}).mac, QStringLiteral("Moved")).ok());
  ASSERT_TRUE(inventory.AddToGroup(SeenCamera(2, {}).mac, QStringLiteral("g")).ok());

  const std::vector<Sighting> found = {
      SeenCamera(1, QStringLiteral("10.0.0.1")),         // same place
      SeenCamera(2, QStringLiteral("10.0.0.52"), 8080),  // moved
      SeenCamera(9, QStringLiteral("10.0.0.9")),         // not in the inventory
  };
  const std::vector<AddressChange> changes = RefindCameras(&inventory, found, kTuesday);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].mac, SeenCamera(2, {}).mac);
  EXPECT_EQ(changes[0].name, QStringLiteral("Moved"));
  EXPECT_EQ(changes[0].oldHost, QStringLiteral("10.0.0.2"));
  EXPECT_EQ(changes[0].oldPort, 80);
  EXPECT_EQ(changes[0].newHost, QStringLiteral("10.0.0.52"));
  EXPECT_EQ(changes[0].newPort, 8080);

  ASSERT_EQ(inventory.cameras().size(), 3u);  // the stranger is not added
  const Camera* moved = inventory.Find(SeenCamera(2, {}).mac);
  EXPECT_EQ(moved->host, QStringLiteral("10.0.0.52"));
  EXPECT_EQ(moved->port, 8080);
  EXPECT_EQ(moved->name, QStringLiteral("Moved"));
  EXPECT_EQ(moved->groups, std::set<QString>{QStringLiteral("g")});
  EXPECT_EQ(moved->lastSeen, kTuesday);
  EXPECT_EQ(inventory.Find(SeenCamera(1, {}).mac)->lastSeen, kTuesday);
  EXPECT_EQ(inventory.Find(SeenCamera(3, {}).mac)->lastSeen, kMonday);  // not found this time
}

}  // namespace
