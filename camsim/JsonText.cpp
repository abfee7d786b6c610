#include "camsim/JsonText.h"

#include <cstdio>

namespace camsim {

void JsonText::Separate() {
  if (!m_afterKey && !m_first) m_text += ',';
  m_first = false;
  m_afterKey = false;
}

void JsonText::Quote(std::string_view text) {
  m_text += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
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
