// SPDX-License-Identifier: MIT
#pragma once
// Memory for a request body that is built whole before it is sent.
#include <cstddef>
#include <cstdint>

namespace platform {

// A block of at least `bytes` bytes, released with std::free; null when there
// is no room. Large blocks ask for huge pages: filling megabytes one 4 KiB page
// fault at a time costs more than reading the file that fills them.
uint8_t* AllocateBodyBlock(size_t bytes);

}  // namespace platform
