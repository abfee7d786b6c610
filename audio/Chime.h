// SPDX-License-Identifier: MIT
#pragma once
// A generated attention chime: two decaying tones, a higher then a lower one.
#include <vector>

namespace audio {

std::vector<float> MakeChime(int rate);

}  // namespace audio
