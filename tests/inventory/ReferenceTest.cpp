// SPDX-License-Identifier: MIT
// Camera references as users write them, MAC spellings, and what a reference finds in an
// inventory: one camera, a group's cameras, or an error that says which cameras collide.
#include <gtest/gtest.h>

#include "inventory/CameraFields.h"
#include "inventory/CameraReference.h"
#include "tests/inventory/PrivateInventory.h"

using namespace inventory;

namespace {

struct MacCase {
  const char* text;
  const char* normalised;  // nullptr: refused
};

const MacCase kMacCases[] = {
    {"00:11:22:33:44:55", "00:11:22:33:44:55"},
    {"aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF"},
    {"aA-Bb-cC-01-23-45", "AA:BB:CC:01:23:45"},
    {"00-11-22-33-44-55", "00:11:22:33:44:55"},
    {"00:11-22:33:44:55", nullptr},  // separators mixed
    {"00:11:22:33:44", nullptr},     // five pairs
    {"00:11:22:33:44:55:66", nullptr},
    {"001122334455", nullptr},
    {"00:11:22:33:44:5g", nullptr},
    {"0:011:22:33:44:55", nullptr},  // pair boundaries moved
    {"00.11.22.33.44.55", nullptr},
    {" 00:11:22:33:44:55", nullptr},
    {"", nullptr},
};

TEST(ReferenceTest, MacSpellings) {
  for (const MacCase& c : kMacCases) {
    QString mac = QStringLiteral("untouched");
    const bool ok = NormaliseMac(QString::fromLatin1(c.text), &mac);
    EXPECT_EQ(ok, c.normalised != nullptr) << c.text;
    EXPECT_EQ(mac, c.normalised ? QString::fromLatin1(c.normalised) : QStringLiteral("untouched"))
        << c.text;
  }
}

struct ReferenceCase {
  const char* text;
  bool ok;
  ReferenceKind kind;
  const char* value;
};

const ReferenceCase kReferenceCases[] = {
    {"name:Lobby-1", true, ReferenceKind::Name, "Lobby-1"},
    {"name:with:colons and spaces", true, ReferenceKind::Name, "with:colons and spaces"},
    {"name:80", true, ReferenceKind::Name, "80"},  // the prefix wins over HOST:PORT
    {"mac:00-11-22-aa-bb-cc", true, ReferenceKind::Mac, "00:11:22:AA:BB:CC"},
    {"mac:00:11:22:AA:BB:CC", true, ReferenceKind::Mac, "00:11:22:AA:BB:CC"},
    {"192.168.1.20", true, ReferenceKind::Address, "192.168.1.20"},
    {"cam.local:8080", true, ReferenceKind::Address, "cam.local:8080"},
    {"Name:Lobby", true, ReferenceKind::Address, "Name:Lobby"},  // prefixes are lower case
    {"name:", false, ReferenceKind::Address, ""},
    {"mac:", false, ReferenceKind::Address, ""},
    {"mac:00:11:22:33:44", false, ReferenceKind::Address, ""},
    {"mac:Lobby", false, ReferenceKind::Address, ""},
    {"", false, ReferenceKind::Address, ""},
};

TEST(ReferenceTest, ParsesEachForm) {
  for (const ReferenceCase& c : kReferenceCases) {
    CameraReference reference;
    const Error error = ParseCameraReference(QString::fromUtf8(c.text), &reference);
    EXPECT_EQ(error.ok(), c.ok) << c.text << ": " << error.text.toStdString();
    if (!c.ok) {
      EXPECT_EQ(error.kind, ErrorKind::Invalid) << c.text;
      EXPECT_FALSE(error.text.isEmpty()) << c.text;
      continue;
    }
    EXPECT_EQ(reference.kind, c.kind) << c.text;
    EXPECT_EQ(reference.value, QString::fromUtf8(c.value)) << c.text;
    EXPECT_EQ(reference.text, QString::fromUtf8(c.text)) << c.text;
  }
}

TEST(ReferenceTest, GroupReferenceChecksTheName) {
  CameraReference reference;
  EXPECT_TRUE(GroupReference(QStringLiteral("floor-2_east.a"), &reference).ok());
  EXPECT_EQ(reference.kind, ReferenceKind::Group);
  for (const char* bad : {"", "floor 2", "a/b", "a;b", "dé"})
    EXPECT_EQ(GroupReference(QString::fromUtf8(bad), &reference).kind, ErrorKind::Invalid) << bad;
}

// Lobby (two cameras that differ only in case), a name shared exactly by two cameras (as
// a search can bring in), and a group of two.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const struct {
      int n;
      const char* name;
    } cameras[] = {{1, "Lobby"}, {2, "lobby"}, {3, "Gate"}, {4, "Twin"}, {5, "Twin"}, {6, "Yard"}};
    for (const auto& c : cameras) {
      Sighting seen = SeenCamera(c.n, QStringLiteral("10.0.0.%1").arg(c.n));
      seen.name = QString::fromLatin1(c.name);
      ASSERT_TRUE(m_inventory.Upsert(seen, QStringLiteral("2026-01-01T00:00:00Z")).ok());
    }
    ASSERT_TRUE(m_inventory.AddToGroup(Mac(3), QStringLiteral("outside")).ok());
    ASSERT_TRUE(m_inventory.AddToGroup(Mac(6), QStringLiteral("outside")).ok());
  }
  static QString Mac(int n) { return SeenCamera(n, QStringLiteral("h")).mac; }
  std::vector<Camera> Find(const char* text, Error* error) {
    CameraReference reference;
    EXPECT_TRUE(ParseCameraReference(QString::fromUtf8(text), &reference).ok()) << text;
    std::vector<Camera> found;
    *error = FindCameras(m_inventory, reference, &found);
    return found;
  }
  Inventory m_inventory;
};

TEST_F(ResolveTest, EachFormFindsItsCameraAndNamesMatchExactlyFirst) {
  const struct {
    const char* text;
    int mac;  // 0: not found
  } cases[] = {{"name:Lobby", 1},
               {"name:lobby", 2},
               {"name:gate", 3},
               {"name:GATE", 3},
               {"name:Gat", 0},
               {"mac:00-00-00-00-00-06", 6},
               {"mac:00:00:00:00:00:09", 0},
               {"10.0.0.6", 6},
               {"10.0.0.6:80", 6},
               {"10.0.0.6:81", 0},
               {"10.0.0.99", 0}};
  for (const auto& c : cases) {
    Error error;
    const std::vector<Camera> found = Find(c.text, &error);
    if (c.mac == 0) {
      EXPECT_EQ(error.kind, ErrorKind::NotFound) << c.text;
      EXPECT_TRUE(found.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(error.ok()) << c.text << ": " << error.text.toStdString();
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0].mac, Mac(c.mac)) << c.text;
  }
}

TEST_F(ResolveTest, SharedNamesAreAmbiguousAndNameBothMacs) {
  for (const char* text : {"name:Twin", "name:LOBBY"}) {
    Error error;
    EXPECT_TRUE(Find(text, &error).empty()) << text;
    EXPECT_EQ(error.kind, ErrorKind::Ambiguous) << text;
    const bool twin = QString::fromLatin1(text).contains(QLatin1String("Twin"));
    EXPECT_TRUE(error.text.contains(Mac(twin ? 4 : 1))) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(Mac(twin ? 5 : 2))) << error.text.toStdString();
  }
}

TEST_F(ResolveTest, ResolvesAListOnceEachWithAFailurePerReference) {
  std::vector<CameraReference> references(5);
  ASSERT_TRUE(ParseCameraReference(QStringLiteral("name:Yard"), &references[0]).ok());
  ASSERT_TRUE(GroupReference(QStringLiteral("outside"), &references[1]).ok());
  ASSERT_TRUE(ParseCameraReference(QStringLiteral("name:Nowhere"), &references[2]).ok());
  ASSERT_TRUE(ParseCameraReference(QStringLiteral("10.9.9.9:81"), &references[3]).ok());
  ASSERT_TRUE(GroupReference(QStringLiteral("empty"), &references[4]).ok());
  const Resolution resolution = ResolveReferences(m_inventory, references);
  ASSERT_EQ(resolution.cameras.size(), 2u);
  EXPECT_EQ(resolution.cameras[0].mac, Mac(6));  // named first, and once although in the group
  EXPECT_EQ(resolution.cameras[1].mac, Mac(3));
  EXPECT_EQ(resolution.addresses, std::vector<QString>{QStringLiteral("10.9.9.9:81")});
  ASSERT_EQ(resolution.failures.size(), 2u);
  EXPECT_EQ(resolution.failures[0].index, 2);
  EXPECT_TRUE(resolution.failures[0].error.text.contains(QLatin1String("Nowhere")));
  EXPECT_EQ(resolution.failures[1].index, 4);
  EXPECT_EQ(resolution.failures[1].error.kind, ErrorKind::NotFound);
}

}  // namespace
