#pragma once
// The slot table: for each music slot, the controls of its row on template
// 102. Play buttons do not follow slot order (slot 2 is 1025, slot 3 is 1024).
#include <cstdint>

struct SlotControls {
  int slot;
  int pathEdit;
  int chooseButton;  // "+"
  int uploadButton;  // "△"
  int playButton;
};

inline constexpr SlotControls kSlotTable[] = {
    {1, 1008, 1013, 1014, 1023},
    {2, 1009, 1015, 1016, 1025},
    {3, 1010, 1017, 1018, 1024},
    {4, 1011, 1019, 1020, 1026},
    {5, 1012, 1021, 1022, 1027},
};

inline constexpr int kSlotCount = 5;

// The row of a slot; null outside 1 to 5.
inline const SlotControls* SlotRow(int64_t slot) {
  return slot >= 1 && slot <= kSlotCount ? &kSlotTable[slot - 1] : nullptr;
}
