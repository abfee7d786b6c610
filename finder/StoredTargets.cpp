// SPDX-License-Identifier: MIT
// The finder's reading of the stored targets goes through the store's own reader,
// so that it accepts exactly the files the registry stand-in accepts.
#include "finder/StoredTargets.h"

#include "platform/store/store_file.h"
#include "platform/store/store_format.h"

namespace pelq {
namespace {

namespace store = platform::settings_store;

constexpr uint32_t kRegSz = 1;

// UTF-16LE up to its NUL; only ASCII can name a target.
bool Utf16Ascii(const std::string& bytes, std::string* out) {
  if (bytes.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const int unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                << 8;
    if (unit == 0) return true;
    if (unit > 0x7F) return false;
    *out += static_cast<char>(unit);
  }
  return true;
}

std::string TargetsOf(const store::Contents& contents) {
  const long at = contents.FindValue(kTargetsKey, kTargetsValue);
  if (at < 0) return "";
  const store::Value& v = contents.values[size_t(at)];
  std::string text;
  if (v.type != kRegSz || !Utf16Ascii(v.data, &text)) return "";
  return text;
}

}  // namespace

std::string SettingsStorePath() { return store::StorePath(); }

std::string ReadStoredTargets(const std::string& storeText) {
  store::Contents contents;
  // Only a whole, undamaged file counts; the store's writer replaces it by rename.
  if (!store::Parse(storeText, &contents)) return "";
  return TargetsOf(contents);
}

std::string ReadStoredTargetsFile(const std::string& path) {
  store::Contents contents;
  if (store::ReadContents(path, &contents) != store::kOk) return "";
  return TargetsOf(contents);
}

}  // namespace pelq
