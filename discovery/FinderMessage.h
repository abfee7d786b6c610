// SPDX-License-Identifier: MIT
#pragma once
// The window message the finder library's notifications arrive as, at the
// search page and in the command line's discover loop (WM_USER + 150).
#include <cstdint>

inline constexpr uint32_t WM_FINDER_NOTIFY = 1174;
// The search page's search that keeps its list reports under a number of its own, so that
// its notifications never mix with the current search's (WM_USER + 151).
inline constexpr uint32_t WM_FINDER_KEPT_NOTIFY = 1175;
