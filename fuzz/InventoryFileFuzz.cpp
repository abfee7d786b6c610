// SPDX-License-Identifier: MIT
// The inventory file as a damaged disk or a hand edit may leave it: whatever reads is written
// back so that it reads again the same, damaged entries byte for byte.
#include <cstdlib>

#include "inventory/InventoryFile.h"

using namespace inventory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  Inventory first;
  if (!ParseInventoryFile(text, &first).ok()) return 0;
  Inventory second;
  if (!ParseInventoryFile(SerializeInventory(first), &second).ok()) std::abort();
  if (first.cameras() != second.cameras()) std::abort();
  if (first.entries().size() != second.entries().size()) std::abort();
  for (size_t i = 0; i < first.entries().size(); ++i)
    if (first.entries()[i].raw != second.entries()[i].raw) std::abort();
  if (first.otherMembers() != second.otherMembers()) std::abort();
  return 0;
}
