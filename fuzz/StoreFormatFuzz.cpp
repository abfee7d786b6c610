// SPDX-License-Identifier: MIT
// The settings store's file, as a damaged disk, another program or a hand edit may leave it.
#include <cstdlib>

#include "platform/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::registry::store;
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Store store;
  if (!Parse(text, &store)) return 0;
  // An accepted file must be written out in a form that reads back to the same text.
  const QByteArray written = Serialize(store);
  Store again;
  if (!Parse(written, &again)) std::abort();
  if (Serialize(again) != written) std::abort();
  return 0;
}
