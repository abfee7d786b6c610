#include "cli/CliCameraFilter.h"

#include <cstring>

#include "finder/PelqFinder.h"

namespace cli {
namespace {

constexpr const char* kAcceptedVendor = "Qelvix";
constexpr const char* kAcceptedModels[] = {"QVM-410T", "QVM-415T", "QVM-445T"};

// Compares the text and its NUL, and no byte after it.
bool SameText(const uint8_t* room, const char* text) {
  return std::memcmp(room, text, std::strlen(text) + 1) == 0;
}

}  // namespace

bool IsListedCamera(const uint8_t* record) {
  if (!SameText(record + PELQ_OFFSET_VENDOR, kAcceptedVendor)) return false;
  for (const char* model : kAcceptedModels)
    if (SameText(record + PELQ_OFFSET_MODEL, model)) return true;
  return false;
}

}  // namespace cli
