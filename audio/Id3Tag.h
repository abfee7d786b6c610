// SPDX-License-Identifier: MIT
#pragma once
// The ID3v2.3 tag at the start of every file we make: a title and nothing else, so the same
// sound and options always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// Text fit for a title: valid UTF-8 kept, other bytes read as Latin-1, control characters
// dropped, at most maxChars characters.
std::string CleanTitle(const std::string& raw, size_t maxChars = 120);

// A whole tag with one TIT2 frame: Latin-1 where the title allows it, else UTF-16 with BOM.
std::vector<uint8_t> MakeId3Tag(const std::string& titleUtf8);

}  // namespace audio
