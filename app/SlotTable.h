// SPDX-License-Identifier: MIT
#pragma once
// The slot table: for each music slot, the controls of its row on the main
// window's template.
#include <cstdint>
#include <iterator>

#include "music/MusicSlots.h"
#include "res/ResourceIds.h"

struct SlotControls {
  int slot;
  int pathEdit;
  int chooseButton;  // "+"
  int uploadButton;  // "△"
  int playButton;
};

inline constexpr SlotControls kSlotTable[] = {
    {1, res::mainwindow::kPathEdit1, res::mainwindow::kChooseButton1,
     res::mainwindow::kUploadButton1, res::mainwindow::kPlayButton1},
    {2, res::mainwindow::kPathEdit2, res::mainwindow::kChooseButton2,
     res::mainwindow::kUploadButton2, res::mainwindow::kPlayButton2},
    {3, res::mainwindow::kPathEdit3, res::mainwindow::kChooseButton3,
     res::mainwindow::kUploadButton3, res::mainwindow::kPlayButton3},
    {4, res::mainwindow::kPathEdit4, res::mainwindow::kChooseButton4,
     res::mainwindow::kUploadButton4, res::mainwindow::kPlayButton4},
    {5, res::mainwindow::kPathEdit5, res::mainwindow::kChooseButton5,
     res::mainwindow::kUploadButton5, res::mainwindow::kPlayButton5},
};
static_assert(std::size(kSlotTable) == size_t{kSlotCount});

// The row of a slot; null outside 1 to kSlotCount.
inline const SlotControls* SlotRow(int64_t slot) {
  return slot >= 1 && slot <= kSlotCount ? &kSlotTable[slot - 1] : nullptr;
}
