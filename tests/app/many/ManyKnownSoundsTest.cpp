// SPDX-License-Identifier: MIT
// The page for many cameras names a slot on the card by the sound Sonvelle put there, from the
// inventory by the camera's MAC as a search reports it; a slot it knows nothing of, or a camera
// it does not know, still says "on the card".
#include <gtest/gtest.h>

#include "app/ManyGrid.h"
#include "app/ManyKnownSounds.h"
#include "inventory/InventoryFile.h"

namespace {

inventory::Inventory Known() {
  inventory::Inventory inventory;
  EXPECT_TRUE(inventory::ParseInventoryFile(
                  "{\"version\":1,\"cameras\":[{\"mac\":\"02:53:56:00:00:01\",\"host\":\"h\","
                  "\"slots\":{\"2\":{\"source\":\"Morning bell.mp3\"},"
                  "\"5\":{\"source\":\"the announcement\"}}}]}",
                  &inventory)
                  .ok());
  return inventory;
}

TEST(ManyKnownSounds, ASlotOnTheCardIsNamedByItsSound) {
  const inventory::Inventory inventory = Known();
  const struct {
    const char* mac;
    std::array<const char*, kSlotCount> names;
  } cases[] = {
      {"025356000001", {"", "Morning bell.mp3", "", "", "the announcement"}},
      {"02-53-56-00-00-01", {"", "Morning bell.mp3", "", "", "the announcement"}},
      {"025356000002", {"", "", "", "", ""}},  // a camera the inventory does not know
      {"", {"", "", "", "", ""}},
      {"not a mac", {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    const std::array<QString, kSlotCount> names =
        KnownSounds(inventory, QString::fromLatin1(c.mac));
    for (size_t i = 0; i < kSlotCount; ++i)
      EXPECT_EQ(names[i], QString::fromUtf8(c.names[i])) << c.mac << " slot " << i + 1;
  }

  ManyCamera door{"Door", "127.0.0.1", "QVM-445T", "2.10", "025356000001", {"127.0.0.1", 8001}};
  door.knownSounds = KnownSounds(inventory, door.mac);
  ManyGrid grid({door});
  grid.SetListed(0, "01.mp3\n02.mp3\n");
  const QStringList texts = grid.RowTexts(0);
  EXPECT_EQ(texts[kManyFirstSlotColumn + 0], "on the card") << "slot 1: put there by others";
  EXPECT_EQ(texts[kManyFirstSlotColumn + 1], "Morning bell.mp3");
  EXPECT_EQ(texts[kManyFirstSlotColumn + 4], "") << "slot 5 is not on the card's list";
  // A new upload on the page says so, and once the page lists the card again the name it had
  // is gone: the slot holds the page's sound now.
  grid.SetQueued(0, 2);
  grid.SetEntryEnded(0, 2, true, {});
  EXPECT_EQ(grid.RowTexts(0)[kManyFirstSlotColumn + 1], "uploaded");
  ManyGrid again({door});
  again.SetQueued(0, 2);
  again.SetResult(0, false, "failed", "cut");
  again.SetListed(0, "02.mp3\n");
  EXPECT_EQ(again.RowTexts(0)[kManyFirstSlotColumn + 1], "on the card");
}

}  // namespace
