// SPDX-License-Identifier: MIT
#pragma once
// The settings store's contents and text form, without the toolkit, so that the
// finder library reads exactly what the registry stand-in writes.
//
// File format (UTF-8 text, one record per line, every line ends with "\n"):
//   SONVELLE-REGISTRY 1
//   key <path>
//   value <path> <name> <type> <data>
//   end
// <path> and <name> are percent-encoded UTF-8 (space, "%", controls and
// non-ASCII bytes escaped; may be empty), <path> uses "\" between parts, <type>
// is decimal, <data> is lower-case hex (may be empty). Every value's key has a
// key line; the "end" line shows the file was written whole. Anything else is
// a damaged file. Key paths and names compare without regard to letter case
// (simple Unicode case folding).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::settings_store {

// Texts are UTF-8; data is the value's bytes.
struct Value {
  std::string keyPath;
  std::string name;
  uint32_t type = 0;
  std::string data;
};

struct Contents {
  std::vector<std::string> keys;  // every key that exists, ancestors included
  std::vector<Value> values;

  // Index of the value, or -1; names compare without regard to letter case.
  long FindValue(std::string_view keyPath, std::string_view name) const;
};

// Simple case folding of UTF-8 text, code point by code point.
std::string Fold(std::string_view utf8);
bool SameName(std::string_view a, std::string_view b);
// Well-formed UTF-8 that a UTF-16 round trip keeps: no overlong forms, surrogates,
// code points past U+10FFFF, and no leading byte order mark.
bool IsKeptUtf8(std::string_view bytes);

// Joins the non-empty parts of a "\"-separated path.
std::string NormalisePath(std::string_view path);

std::string Serialize(const Contents& contents);
// False when the text is not a whole, well-formed store.
bool Parse(std::string_view text, Contents* out);

}  // namespace platform::settings_store
