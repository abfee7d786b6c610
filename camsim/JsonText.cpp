// SPDX-License-Identifier: MIT
#include "camsim/JsonText.h"

#include <cstdio>

namespace camsim {

void JsonText::Separate() {
  if (!m_afterKey && !m_first) m_text += ',';
  m_first = false;
  m_afterKey = false;
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t Utf8SequenceAt(std::string_view text) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf)
    length = 2;
  else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  if (length == 0 || text.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  return length;
}

}  // namespace

// Text from names and folders is bytes; what is not UTF-8 is taken as Latin-1, so that the
// output is always valid UTF-8.
void JsonText::Quote(std::string_view text) {
  m_text += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const size_t length = Utf8SequenceAt(text.substr(i));
      if (length > 0) {
        m_text.append(text.substr(i, length));
        i += length - 1;
      } else {
        m_text += static_cast<char>(0xc0 | (byte >> 6));
        m_text += static_cast<char>(0x80 | (byte & 0x3f));
      }
    } else if (c == '"' || c == '\\') {
      m_text += '\\';
      m_text += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      m_text += escaped;
    } else {
      m_text += c;
    }
  }
  m_text += '"';
}

JsonText& JsonText::Open(char bracket) {
  Separate();
  m_text += bracket;
  m_first = true;
  return *this;
}

JsonText& JsonText::Close(char bracket) {
  m_text += bracket;
  m_first = false;
  return *this;
}

JsonText& JsonText::Key(std::string_view key) {
  Separate();
  Quote(key);
  m_text += ':';
  m_afterKey = true;
  return *this;
}

JsonText& JsonText::String(std::string_view value) {
  Separate();
  Quote(value);
  return *this;
}

JsonText& JsonText::Number(uint64_t value) {
  Separate();
  m_text += std::to_string(value);
  return *this;
}

}  // namespace camsim
