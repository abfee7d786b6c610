// SPDX-License-Identifier: MIT
#include "discovery/CameraFilter.h"

#include <cstring>
#include <string_view>

namespace discovery {
namespace {

// Each entry is compared with its terminating NUL, and no byte after it is looked at.
constexpr std::string_view kAcceptedVendor{"Qelvix", sizeof "Qelvix"};
constexpr std::string_view kAcceptedModels[] = {
    {"QVM-410T", sizeof "QVM-410T"},
    {"QVM-415T", sizeof "QVM-415T"},
    {"QVM-445T", sizeof "QVM-445T"},
};

bool RoomStartsWith(RecordBytes record, size_t offset, size_t room, std::string_view bytes) {
  return bytes.size() <= room &&
         std::memcmp(record.data() + offset, bytes.data(), bytes.size()) == 0;
}

}  // namespace

bool IsAcceptedVendor(RecordBytes record) {
  return RoomStartsWith(record, PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR, kAcceptedVendor);
}

bool IsAcceptedModel(RecordBytes record) {
  for (std::string_view model : kAcceptedModels) {
    if (RoomStartsWith(record, PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL, model)) return true;
  }
  return false;
}

bool IsAcceptedCamera(RecordBytes record) {
  return IsAcceptedVendor(record) && IsAcceptedModel(record);
}

}  // namespace discovery
