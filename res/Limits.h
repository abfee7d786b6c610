// SPDX-License-Identifier: MIT
#pragma once
// The numbers that layers which may not use each other must still agree on: the camera's music
// slots and the largest file it takes (admission, sound preparation, the simulator, the CLI's
// help) and how often one announcement may be said (sound preparation and the schedules).
#include <cstddef>
#include <cstdint>

inline constexpr int kSlotCount = 5;
inline constexpr int64_t kMusicSizeLimit = 10485760;
inline constexpr int kMaxAnnounceRepeat = 10;
// The longest announcement text, in bytes of UTF-8, wherever a text is taken (announce,
// schedules, the desktop's dialog); res/TextRules.h holds its one check.
inline constexpr size_t kMaxAnnounceTextBytes = 4000;
