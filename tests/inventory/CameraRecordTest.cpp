// SPDX-License-Identifier: MIT
// What the inventory keeps of a camera beyond a search: offsets, what is on each card and what
// was started; read from old files and new, with a newer writer's keys kept through a rewrite.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"
#include "inventory/CameraRecords.h"
#include "inventory/Exchange.h"
#include "inventory/InventoryFile.h"
#include "inventory/InventoryStore.h"
#include "tests/inventory/PrivateInventory.h"

namespace inventory {
namespace {

// Follows a camera's record through JSON and back, a file rewrite, damaged entries, merges, offset
// sums and playback. Recorded supplies a filled camera and Parsed an inventory read from text; the
// changes are then made by free functions that take the inventory and find the camera by its MAC.
// One test alone goes through a file on disk, by way of UpdateInventory and PrivateInventory. Its
// file text spells out the same MAC as kMac, so the two must change together.
const QString kMac = QStringLiteral("00:11:22:33:44:55");
const QByteArray kHash(64, 'a');

// Slot 2 has every member filled, with a name outside ASCII, while slot 5 has only a source and
// the length 0, which means unknown. The started record repeats the 61250 of slot 2. Later tests
// calculate with these numbers, such as the offset -4, so a change here moves their expected
// results.
Camera Recorded() {
  Camera camera;
  camera.name = QStringLiteral("Lobby");
  camera.mac = kMac;
  camera.host = QStringLiteral("10.0.0.7");
  camera.groups = {QStringLiteral("hall")};
  camera.record.loudnessOffset = -4;
  camera.record.onCard[2] = {QStringLiteral("Morning \u00e9t\u00e9.mp3"),
                             QString::fromLatin1(kHash), 61250, -16.5,
                             QStringLiteral("2027-01-02T10:00:00.250Z")};
  camera.record.onCard[5] = {QStringLiteral("the announcement"), {}, 0, std::nullopt, {}};
  camera.record.started = {2, QStringLiteral("2027-01-02T10:01:00.000Z"), 61250};
  return camera;
}

// The check is not fatal because gtest's ASSERT macros need a function returning void. Success
// speaks for the file as a whole: an inventory with a damaged camera entry still parses, and the
// caller has to look at damage().
Inventory Parsed(const QByteArray& text) {
  Inventory inventory;
  EXPECT_TRUE(ParseInventoryFile(text, &inventory).ok()) << text.toStdString();
  return inventory;
}

TEST(CameraRecordTest, TheRecordRoundTripsAndAnOldCameraIsWrittenAsBefore) {
  const Camera camera = Recorded();
  Camera back;
  // An empty string means success; a problem would come back as its text.
  ASSERT_EQ(CameraFromJson(QJsonDocument::fromJson(CameraToJson(camera)).object(), &back),
            QString());
  EXPECT_EQ(back, camera);

  // A camera Sonvelle never served has no record keys at all: older readers take it as ever.
  const QByteArray old =
      "{\"name\":\"Gate\",\"mac\":\"\",\"host\":\"h\",\"port\":80,\"model\":\"\",\"firmware\":\"\","
      "\"groups\":[],\"last_seen\":\"\",\"last_result\":\"\"}";
  Camera plain;
  ASSERT_EQ(CameraFromJson(QJsonDocument::fromJson(old).object(), &plain), QString());
  EXPECT_EQ(plain.record, CameraRecord{});
  // Compared byte for byte, so the key order is fixed too, and a new key that is written even when
  // empty would fail here.
  EXPECT_EQ(CameraToJson(plain), old);
}

TEST(CameraRecordTest, ANewerWritersKeysSurviveAChange) {
  PrivateInventory file;
  ASSERT_TRUE(file.Write(
      "{\"version\":1,\"cameras\":[{\"mac\":\"00:11:22:33:44:55\",\"host\":\"a\",\"name\":\"A\","
      "\"colour\":{\"hue\":[1,2]},\"loudness_offset\":2,\"zone\":\"north\"}]}"));
  ASSERT_TRUE(UpdateInventory([](Inventory& inventory, bool* changed) {
                *changed = true;
                // Keys this reader does not know must not turn a stored camera into damage, or the
                // change by MAC below would have no camera to work on.
                EXPECT_TRUE(inventory.damage().empty());
                return SetLoudnessOffset(inventory, kMac, -3);
              }).ok());
  const QByteArray after = file.Read();
  EXPECT_TRUE(after.contains("\"colour\":{\"hue\":[1,2]}")) << after.toStdString();
  EXPECT_TRUE(after.contains("\"zone\":\"north\"")) << after.toStdString();
  EXPECT_TRUE(after.contains("\"loudness_offset\":-3")) << after.toStdString();
  Inventory loaded;
  ASSERT_TRUE(LoadInventory(&loaded).ok());
  ASSERT_EQ(loaded.cameras().size(), 1u);
  EXPECT_EQ(loaded.cameras()[0].record.loudnessOffset, -3);
  // The two are colour and zone; loudness_offset is known and went to its own field.
  EXPECT_EQ(loaded.cameras()[0].record.others.size(), 2u);

  // An import still names a key it does not know, since there it is a mistake.
  std::vector<Camera> imported;
  const Error refused = ParseImport("[{\"host\":\"h\",\"zone\":\"north\"}]", &imported);
  EXPECT_TRUE(refused.text.contains(QLatin1String("unknown key 'zone'")))
      << refused.text.toStdString();
}

// A bad member spoils its own entry, not the file: parsing succeeds, the entry moves to damage()
// with a cause, and saving writes its text back unchanged.
TEST(CameraRecordTest, ABadRecordMakesTheEntryDamageKeptAsWritten) {
  // Slot keys must be spelled exactly, so "01" is refused although it reads as 1. Inside a slot an
  // unknown key is damage, unlike one directly in the camera, which is kept. A started record
  // needs a slot from the card, so 0 counts as none.
  const struct {
    const char* members;
    const char* cause;
  } cases[] = {
      {"\"loudness_offset\":7", "loudness_offset"},
      {"\"loudness_offset\":-1.5", "loudness_offset"},
      {"\"loudness_offset\":\"-1\"", "loudness_offset"},
      {"\"slots\":[]", "slots is not an object"},
      {"\"slots\":{\"6\":{\"source\":\"a\"}}", "no slot from 1 to 5"},
      {"\"slots\":{\"01\":{\"source\":\"a\"}}", "no slot from 1 to 5"},
      {"\"slots\":{\"1\":{}}", "source"},
      {"\"slots\":{\"1\":{\"source\":\"a\",\"sha256\":\"ABC\"}}", "sha256"},
      {"\"slots\":{\"1\":{\"source\":\"a\",\"duration_ms\":-1}}", "duration_ms"},
      {"\"slots\":{\"1\":{\"source\":\"a\",\"loudness\":3}}", "loudness"},
      {"\"slots\":{\"1\":{\"source\":\"a\",\"when\":\"soon\"}}", "ISO 8601"},
      {"\"slots\":{\"1\":{\"source\":\"a\",\"size\":3}}", "unknown key 'size'"},
      {"\"started\":{\"slot\":0}", "started has no slot"},
      {"\"started\":{\"when\":\"2027-01-01T00:00:00Z\"}", "started has no slot"},
      {"\"started\":{\"slot\":1,\"when\":\"later\"}", "ISO 8601"},
  };
  for (const auto& c : cases) {
    const QByteArray entry = QByteArray("{\"host\":\"h\",") + c.members + "}";
    const Inventory inventory = Parsed("{\"version\":1,\"cameras\":[" + entry + "]}");
    ASSERT_EQ(inventory.damage().size(), 1u) << c.members;
    EXPECT_TRUE(inventory.damage()[0].cause.contains(QLatin1String(c.cause)))
        << c.members << " -> " << inventory.damage()[0].cause.toStdString();
    EXPECT_TRUE(SerializeInventory(inventory).contains(entry)) << c.members;
  }
}

TEST(CameraRecordTest, SearchesAndCsvImportsLeaveTheRecord) {
  Inventory inventory;
  ASSERT_TRUE(inventory.Merge({Recorded()}).ok());
  Sighting seen{QStringLiteral("Renamed"), kMac, QStringLiteral("10.0.0.9"), 8080, {}, {}};
  ASSERT_TRUE(inventory.Upsert(seen, QStringLiteral("2027-01-03T00:00:00Z")).ok());
  // Shows that the sighting reached this camera; without that, an unchanged record would prove
  // nothing.
  ASSERT_EQ(inventory.Find(kMac)->host, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(inventory.Find(kMac)->record, Recorded().record);

  std::vector<Camera> fromCsv;
  ASSERT_TRUE(ParseImport(ExportCsv({Recorded()}), &fromCsv).ok());
  ASSERT_TRUE(inventory.Merge(fromCsv).ok());
  EXPECT_EQ(inventory.Find(kMac)->record, Recorded().record);
  EXPECT_EQ(inventory.Find(kMac)->host, QStringLiteral("10.0.0.7"));
}

TEST(CameraRecordTest, OffsetsOfCamerasAndGroupsAddUpWithinTheRange) {
  // Offsets are whole numbers from -6 to 6. A plus sign is accepted, a leading blank is not.
  const struct {
    const char* text;
    bool ok;
    int offset;
  } parses[] = {{"-6", true, -6}, {"+6", true, 6},  {"0", true, 0},    {"3", true, 3},
                {"7", false, 0},  {"-7", false, 0}, {"1.5", false, 0}, {" 2", false, 0},
                {"", false, 0},   {"two", false, 0}};
  for (const auto& p : parses) {
    // A value outside the range, so a parse that reports success without storing anything is
    // noticed.
    int offset = 99;
    const QString problem = ParseLoudnessOffset(QString::fromLatin1(p.text), &offset);
    EXPECT_EQ(problem.isEmpty(), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(offset, p.offset) << p.text;
    }
  }

  Inventory inventory;
  Camera camera = Recorded();
  camera.groups = {QStringLiteral("hall"), QStringLiteral("loud")};
  ASSERT_TRUE(inventory.Merge({camera}).ok());
  ASSERT_TRUE(SetGroupOffset(inventory, QStringLiteral("hall"), 5).ok());
  EXPECT_EQ(GroupOffset(inventory, QStringLiteral("hall")), 5);
  EXPECT_EQ(EffectiveOffset(inventory, *inventory.Find(kMac)), 1);  // -4 + 5
  ASSERT_TRUE(SetGroupOffset(inventory, QStringLiteral("loud"), 6).ok());
  EXPECT_EQ(EffectiveOffset(inventory, *inventory.Find(kMac)), 6);  // 7, held at the top
  EXPECT_FALSE(SetGroupOffset(inventory, QStringLiteral("loud"), 9).ok());
  EXPECT_FALSE(SetGroupOffset(inventory, QStringLiteral("no group"), 1).ok());
  // A refused call must leave the old offset in place. Had -7 been stored, the sum read back below
  // would be -7 + 5 + 6 = 4 instead of 6.
  EXPECT_FALSE(SetLoudnessOffset(inventory, kMac, -7).ok());

  // Group offsets go in the file beside the cameras and read back; 0 removes them.
  const Inventory reread = Parsed(SerializeInventory(inventory));
  EXPECT_EQ(GroupOffset(reread, QStringLiteral("hall")), 5);
  EXPECT_EQ(EffectiveOffset(reread, reread.cameras()[0]), 6);
  ASSERT_TRUE(SetGroupOffset(inventory, QStringLiteral("hall"), 0).ok());
  ASSERT_TRUE(SetGroupOffset(inventory, QStringLiteral("loud"), 0).ok());
  // With the last offset gone the whole member disappears from the file, not only its entries.
  EXPECT_FALSE(SerializeInventory(inventory).contains("group_offsets"));
}

// RecordStarted takes a slot and a time and copies the length from what the card record holds for
// that slot, so the slot has to be recorded first. StillPlaying is given the moment to judge,
// which keeps the test independent of the clock.
TEST(CameraRecordTest, WhatWasStartedFollowsTheCard) {
  Inventory inventory;
  Camera camera = Recorded();
  camera.record.started = {};
  ASSERT_TRUE(inventory.Merge({camera}).ok());
  const QString at = QStringLiteral("2027-01-02T11:00:00.000Z");
  ASSERT_TRUE(RecordStarted(inventory, kMac, 2, at).ok());
  EXPECT_EQ(inventory.Find(kMac)->record.started, (StartedRecord{2, at, 61250}));

  const QDateTime start = QDateTime::fromString(at, Qt::ISODate);
  // The end is exclusive: with a length of 61250 ms, the last playing moment is 61249 ms after the
  // start.
  EXPECT_TRUE(StillPlaying(inventory.Find(kMac)->record.started, start.addMSecs(61249)));
  EXPECT_FALSE(StillPlaying(inventory.Find(kMac)->record.started, start.addMSecs(61250)));

  // A slot of unknown length plays until stopped; an upload over the playing slot ends it.
  ASSERT_TRUE(RecordStarted(inventory, kMac, 5, at).ok());
  EXPECT_TRUE(StillPlaying(inventory.Find(kMac)->record.started, start.addYears(1)));
  // Slot 5 is the one playing, so replacing its content also clears the started record; the new
  // length 900 takes the place of the unknown one.
  ASSERT_TRUE(RecordSlot(inventory, kMac, 5, {QStringLiteral("new.mp3"), {}, 900, {}, at}).ok());
  EXPECT_EQ(inventory.Find(kMac)->record.started, StartedRecord{});
  EXPECT_EQ(inventory.Find(kMac)->record.onCard.at(5).durationMs, 900);
  ASSERT_TRUE(RecordStarted(inventory, kMac, 2, at).ok());
  // Slot 0 records a stop. Without it, slot 2 would still count as playing at the start time
  // checked next.
  ASSERT_TRUE(RecordStarted(inventory, kMac, 0, at).ok());
  EXPECT_FALSE(StillPlaying(inventory.Find(kMac)->record.started, start));
  EXPECT_FALSE(RecordSlot(inventory, kMac, 6, {}).ok());
  EXPECT_EQ(RecordStarted(inventory, QStringLiteral("no:such"), 1, at).kind, ErrorKind::NotFound);
}

}  // namespace
}  // namespace inventory
