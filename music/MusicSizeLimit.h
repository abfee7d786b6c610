// SPDX-License-Identifier: MIT
#pragma once
// The largest music file a camera takes, in bytes; its one home, read by the admission check,
// the CLI's help and the sound preparation (which has no Qt, hence a header of its own).
#include <cstdint>

constexpr int64_t kMusicSizeLimit = 10485760;
