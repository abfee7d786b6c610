// SPDX-License-Identifier: MIT
// Version 2.3 because it is the one older players read; no padding, no time stamps.
#include "audio/Id3Tag.h"

namespace audio {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid.
size_t Utf8Length(const std::string& text, size_t i, char32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t n = 0;
  char32_t value = 0;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, value = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; without this check the loop below would
  // read past it.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest value each length may carry, indexed by n: C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Length(utf8, i, &cp);
    points.push_back(cp);
    // An invalid byte yields code point 0 and a step of one, so the loop always advances.
    i += n ? n : 1;
  }
  return points;
}

// Writes four bytes, lowest last: 300 gives 00 00 01 2C at 8 bits per byte and 00 00 02 2C at 7.
// The vector must already reach at + 3.
void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint32_t value, int bitsPerByte) {
  const uint32_t mask = (1u << bitsPerByte) - 1;
  for (int k = 3; k >= 0; --k) {
    out[at + k] = static_cast<uint8_t>(value & mask);
    value >>= bitsPerByte;
  }
}

}  // namespace

std::string CleanTitle(const std::string& raw, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < raw.size() && chars < maxChars;) {
    char32_t cp = 0;
    size_t n = Utf8Length(raw, i, &cp);
    if (n == 0) {
      cp = static_cast<unsigned char>(raw[i]);  // Latin-1
      n = 1;
    }
    i += n;
    // Stray bytes 0x80 to 0x9F, read as Latin-1 above, are dropped here as control characters.
    // Dropped characters do not count towards maxChars.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
    AppendUtf8(out, cp);
    ++chars;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<uint8_t> MakeId3Tag(const std::string& titleUtf8) {
  const std::vector<char32_t> points = CodePoints(titleUtf8);
  bool latin1 = true;
  for (const char32_t cp : points) latin1 = latin1 && cp < 0x100;

  std::vector<uint8_t> text;
  if (latin1) {
    // The leading byte names the encoding: 0 for Latin-1, 1 for UTF-16.
    text.push_back(0);
    for (const char32_t cp : points) text.push_back(static_cast<uint8_t>(cp));
  } else {
    // FF FE marks little-endian, so unit has to write the low byte first.
    text = {1, 0xFF, 0xFE};
    const auto unit = [&](uint32_t u) {
      text.push_back(static_cast<uint8_t>(u & 0xFF));
      text.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (const char32_t cp : points) {
      if (cp < 0x10000) {
        unit(cp);
      } else {
        // U+1F600 becomes D83D DE00: 0xF600 >> 10 is 0x3D, and the low ten bits are 0x200.
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    }
  }

  // Ten bytes of tag header, then ten of frame header; their sizes, at offsets 6 and 14, are
  // filled in below.
  static constexpr uint8_t kHeads[] = {'I', 'D', '3', 3,   0, 0, 0, 0, 0, 0,
                                       'T', 'I', 'T', '2', 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> tag(std::begin(kHeads), std::end(kHeads));
  tag.reserve(tag.size() + text.size());
  for (const uint8_t b : text) tag.push_back(b);
  // Neither size counts its own header: the title Hi makes 3 bytes of text, a frame size of 3 and
  // a tag size of 13.
  PutBigEndian(tag, 14, static_cast<uint32_t>(text.size()), 8);
  PutBigEndian(tag, 6, static_cast<uint32_t>(tag.size() - 10), 7);  // sync-safe
  return tag;
}

}  // namespace audio
