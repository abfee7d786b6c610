// SPDX-License-Identifier: MIT
// An import file from anywhere, CSV or JSON: whatever it yields exports in both forms to text
// that imports back to the same cameras.
#include <cstdlib>

#include "inventory/Exchange.h"

using namespace inventory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  std::vector<Camera> cameras;
  if (!ParseImport(text, &cameras).ok()) {
    if (!cameras.empty()) std::abort();  // all or nothing
    return 0;
  }
  for (const QByteArray& exported : {ExportCsv(cameras), ExportJson(cameras)}) {
    std::vector<Camera> back;
    if (!ParseImport(exported, &back).ok() || back != cameras) std::abort();
  }
  return 0;
}
