// SPDX-License-Identifier: MIT
// The store's text form: what is written and what counts as damaged.
#include <set>

#include "platform/store/store_format.h"

namespace platform::settings_store {

namespace {

constexpr std::string_view kHeader = "SONVELLE-REGISTRY 1";
constexpr std::string_view kEnd = "end";
constexpr char kHexDigits[] = "0123456789abcdef";

// Takes both letter cases and returns -1 for anything else; DecodeHex adds its own ban on
// capitals.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Printable ASCII but "%" stays as it is; every other byte becomes %XX.
std::string Encode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Blanks and line feeds are escaped too, which lets Parse split lines and fields without any
    // quoting: "a b%" becomes "a%20b%25".
    if (b > ' ' && b < 0x7F && b != '%') {
      out += c;
    } else {
      out += '%';
      out += "0123456789ABCDEF"[b >> 4];
      out += "0123456789ABCDEF"[b & 0xF];
    }
  }
  return out;
}

// Undoes Encode, and like the other decoders here sets *out only on success. An empty field is
// valid and gives an empty string.
bool Decode(std::string_view field, std::string* out) {
  std::string bytes;
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c <= ' ' || c >= 0x7F) return false;
    if (c != '%') {
      bytes += char(c);
      continue;
    }
    // Both digits must lie inside the field: "%41" passes with 0 + 2 < 3, while "%4" is refused
    // before anything past its end is read.
    if (i + 2 >= field.size() || HexValue(field[i + 1]) < 0 || HexValue(field[i + 2]) < 0)
      return false;
    bytes += char(HexValue(field[i + 1]) << 4 | HexValue(field[i + 2]));
    i += 2;
  }
  // Checked after unescaping, since escapes can spell bytes that are not valid UTF-8.
  if (!IsKeptUtf8(bytes)) return false;
  *out = std::move(bytes);
  return true;
}

// Accepts only the lower-case form that Serialize writes, so data has one spelling: "0aff" is the
// bytes 0A FF and "0AFF" is damaged. An empty field is a value without data.
bool DecodeHex(std::string_view field, std::string* out) {
  if (field.size() % 2 != 0) return false;
  std::string bytes;
  for (size_t i = 0; i < field.size(); i += 2) {
    const char hi = field[i], lo = field[i + 1];
    if (HexValue(hi) < 0 || HexValue(lo) < 0 || (hi >= 'A' && hi <= 'F') ||
        (lo >= 'A' && lo <= 'F'))
      return false;
    bytes += char(HexValue(hi) << 4 | HexValue(lo));
  }
  *out = std::move(bytes);
  return true;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal with optional blanks around it and an optional "+", as the store always read it.
bool ParseType(std::string_view field, uint32_t* out) {
  size_t at = 0;
  while (at < field.size() && IsSpace(field[at])) ++at;
  if (at < field.size() && field[at] == '+') ++at;
  const size_t digits = at;
  uint64_t value = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    value = value * 10 + uint64_t(field[at] - '0');
    // Tested after every digit, so the 64-bit sum never gets near overflowing: 4294967295 is
    // accepted and 4294967296 refused.
    if (value > UINT32_MAX) return false;
  }
  // Refuses an empty field or a lone "+".
  if (at == digits) return false;
  while (at < field.size() && IsSpace(field[at])) ++at;
  if (at != field.size()) return false;
  *out = uint32_t(value);
  return true;
}

// Keeps empty pieces, so a value line with an empty name or no data still has five fields: "a  b"
// gives "a", "" and "b". The pieces are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

}  // namespace

// Drops empty parts, so leading, trailing and doubled backslashes vanish: "\a\\b\" becomes "a\b".
std::string NormalisePath(std::string_view path) {
  std::string out;
  for (const std::string_view part : Split(path, '\\')) {
    if (part.empty()) continue;
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

// Writes what it is given without checking it. Contents with a repeated name, or a value whose key
// is not listed, produce a file that Parse refuses.
std::string Serialize(const Contents& contents) {
  std::string text = std::string(kHeader) + '\n';
  for (const std::string& k : contents.keys) text += "key " + Encode(k) + '\n';
  for (const Value& v : contents.values) {
    text +=
        "value " + Encode(v.keyPath) + ' ' + Encode(v.name) + ' ' + std::to_string(v.type) + ' ';
    for (const char c : v.data) {
      text += kHexDigits[static_cast<unsigned char>(c) >> 4];
      text += kHexDigits[c & 0xF];
    }
    text += '\n';
  }
  text += std::string(kEnd) + '\n';
  return text;
}

// Accepts a file whole or not at all: everything is built in a local Contents, and *out is left
// alone when any line is wrong.
bool Parse(std::string_view text, Contents* out) {
  // The final line feed and the end line together expose a file that was cut short.
  if (!text.ends_with('\n')) return false;
  std::vector<std::string_view> lines = Split(text, '\n');
  lines.pop_back();  // the empty piece after the final line feed
  // The smallest valid store is the header and the end line, with nothing between them.
  if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd) return false;
  Contents contents;
  std::set<std::string> seenKeys;
  std::set<std::string> seenValues;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Split(lines[i], ' ');
    if (fields.size() == 2 && fields[0] == "key") {
      std::string path;
      // A key must already be in normal form, so two spellings of one path cannot both be listed.
      if (!Decode(fields[1], &path) || path.empty() || NormalisePath(path) != path) return false;
      // Compared folded, so keys that differ only in case count as duplicates, which makes the
      // file damaged.
      if (!seenKeys.insert(Fold(path)).second) return false;
      contents.keys.push_back(std::move(path));
    } else if (fields.size() == 5 && fields[0] == "value") {
      Value v;
      if (!Decode(fields[1], &v.keyPath) || !Decode(fields[2], &v.name) ||
          !ParseType(fields[3], &v.type) || !DecodeHex(fields[4], &v.data))
        return false;
      if (v.type == 4 && v.data.size() != 4) return false;
      // The NUL keeps path and name apart; without it "ab" with "c" would clash with "a" with
      // "bc".
      if (!seenValues.insert(Fold(v.keyPath) + '\0' + Fold(v.name)).second) return false;
      contents.values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  // Runs after all lines are read, so a value may stand before its key in the file. Only the
  // value's own path must be listed, not its parents, and an empty path needs no key.
  for (const Value& v : contents.values) {
    if (!v.keyPath.empty() && seenKeys.count(Fold(v.keyPath)) == 0) return false;
  }
  *out = std::move(contents);
  return true;
}

}  // namespace platform::settings_store
