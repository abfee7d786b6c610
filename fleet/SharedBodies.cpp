// SPDX-License-Identifier: MIT
#include "fleet/SharedBodies.h"

#include "music/UploadBody.h"

bool BuildUploadBodies(const QList<uint32_t>& entrySlots, const QStringList& files,
                       std::vector<UploadEntry>* entries, int* failed) {
  std::vector<UploadEntry> built;
  for (qsizetype i = 0; i < entrySlots.size() && i < files.size(); ++i) {
    UploadEntry entry{entrySlots[i], files[i], UploadBody::Build(entrySlots[i], files[i])};
    if (entry.body == nullptr) {
      *failed = static_cast<int>(i);
      return false;
    }
    built.push_back(std::move(entry));
  }
  *entries = std::move(built);
  return true;
}
