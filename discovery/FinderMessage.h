// SPDX-License-Identifier: MIT
#pragma once
// The window message the finder library's notifications arrive as, at the
// search page and in the command line's discover loop (WM_USER + 150).
#include <cstdint>

inline constexpr uint32_t WM_FINDER_NOTIFY = 1174;
