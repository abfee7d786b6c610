// SPDX-License-Identifier: MIT
#pragma once
// Which cameras the search page lists: the accepted vendor and models, compared
// as raw bytes of the record (terminating NUL included, case significant).
#include "discovery/CameraRecordReader.h"

namespace discovery {

bool IsAcceptedVendor(RecordBytes record);
bool IsAcceptedModel(RecordBytes record);
// Both of the above.
bool IsAcceptedCamera(RecordBytes record);

}  // namespace discovery
