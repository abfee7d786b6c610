// SPDX-License-Identifier: MIT
// Case folding and the UTF-8 checks of the store's names. The folding table is
// the toolkit's own simple folding (tests/platform compares every code point), so
// the registry stand-in and the finder library agree on which names are one.
#include <algorithm>
#include <iterator>

#include "platform/store/store_format.h"

namespace platform::settings_store {

namespace {

struct FoldPair {
  char32_t from;
  char32_t to;
};

// Every code point whose folded form differs, in ascending order.
constexpr FoldPair kFolds[] = {
#include "platform/store/store_fold_table.inc"
};

char32_t FoldCodePoint(char32_t c) {
  const auto at = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                   [](const FoldPair& p, char32_t v) { return p.from < v; });
  return at != std::end(kFolds) && at->from == c ? at->to : c;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | (c >> 6));
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | (c >> 12));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | (c >> 18));
    *out += char(0x80 | ((c >> 12) & 0x3F));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one well-formed code point at *at; false (and *at unchanged) otherwise.
bool NextCodePoint(std::string_view s, size_t* at, char32_t* c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(*at);
  size_t length;
  char32_t value;
  if (lead < 0x80) {
    *c = lead;
    ++*at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (*at + length > s.size()) return false;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(*at + i);
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *c = value;
  *at += length;
  return true;
}

}  // namespace

bool IsKeptUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return false;
  char32_t c;
  for (size_t at = 0; at < bytes.size();) {
    if (!NextCodePoint(bytes, &at, &c)) return false;
  }
  return true;
}

std::string Fold(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char32_t c;
  for (size_t at = 0; at < utf8.size();) {
    if (NextCodePoint(utf8, &at, &c)) {
      AppendUtf8(FoldCodePoint(c), &out);
    } else {
      out += utf8[at++];  // a stray byte stands for itself
    }
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return a == b || Fold(a) == Fold(b); }

long Contents::FindValue(std::string_view keyPath, std::string_view name) const {
  const std::string key = Fold(keyPath);
  const std::string folded = Fold(name);
  for (size_t i = 0; i < values.size(); ++i) {
    if (Fold(values[i].keyPath) == key && Fold(values[i].name) == folded) return long(i);
  }
  return -1;
}

}  // namespace platform::settings_store
