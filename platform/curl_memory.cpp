// SPDX-License-Identifier: MIT
#include "platform/curl_memory.h"

#include <malloc.h>
#include <string.h>

#include <cstdlib>
#include <cstring>

namespace platform::curlmem {
namespace {

void Release(void* block) {
  if (block == nullptr) return;
  explicit_bzero(block, malloc_usable_size(block));
  std::free(block);
}

void* Grow(void* block, size_t size) {
  if (block == nullptr) return std::malloc(size);
  const size_t room = malloc_usable_size(block);
  if (size != 0 && size <= room) return block;
  // realloc would free the old block unwiped; a fresh block and a wiped old one instead.
  void* grown = std::malloc(size == 0 ? 1 : size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, size < room ? size : room);
  Release(block);
  return grown;
}

char* Duplicate(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

CURLcode GlobalInitWiping(long flags) {
  return curl_global_init_mem(flags, std::malloc, Release, Grow, Duplicate, std::calloc);
}

}  // namespace platform::curlmem
