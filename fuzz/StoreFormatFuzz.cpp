// SPDX-License-Identifier: MIT
// The settings store's file, as a damaged disk, another program or a hand edit may leave it.
#include <cstdlib>

#include "platform/registry_store.h"
#include "platform/store/store_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace core = platform::settings_store;
  const std::string text(reinterpret_cast<const char*>(data), size);
  core::Contents contents;
  const bool whole = core::Parse(text, &contents);
  // The registry stand-in's view judges every file as the shared reader does.
  platform::registry::store::Store store;
  if (platform::registry::store::Parse(QByteArray::fromStdString(text), &store) != whole)
    std::abort();
  if (!whole) return 0;
  // An accepted file must be written out in a form that reads back to the same text.
  const std::string written = core::Serialize(contents);
  core::Contents again;
  if (!core::Parse(written, &again)) std::abort();
  if (core::Serialize(again) != written) std::abort();
  if (platform::registry::store::Serialize(store).toStdString() != written) std::abort();
  return 0;
}
