// SPDX-License-Identifier: MIT
#pragma once
// The loudness a meter shows: the RMS of a block relative to full scale, in dBFS.
#include <cstdint>

namespace talk {

// -infinity for silence (or no samples); 0 for a full-scale square wave.
double BlockDbfs(const int16_t* samples, long count);

}  // namespace talk
