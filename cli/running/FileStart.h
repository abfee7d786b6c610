// SPDX-License-Identifier: MIT
#pragma once
// What the first bytes of a file look like, for the warning about a file in which no MPEG
// audio was found. No Qt here, so the fuzz harness takes it alone.
#include <cstddef>
#include <string>

// A phrase for "no MPEG audio found (...)": "it is empty", "it starts with text", "it starts
// like a FLAC file", "it has an ID3 tag but no MPEG audio after it", or "it starts with the
// bytes 00 01 02 03". Looks at no more than the first kFileStartBytes bytes.
std::string DescribeFileStart(const unsigned char* bytes, size_t size);

inline constexpr size_t kFileStartBytes = 512;
