// SPDX-License-Identifier: MIT
#pragma once
// The camera's music slots, numbered from 1 to kSlotCount.
inline constexpr int kSlotCount = 5;
