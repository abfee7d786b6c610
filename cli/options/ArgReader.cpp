// SPDX-License-Identifier: MIT
#include "cli/options/ArgReader.h"

#include <cstring>

ArgReader::Kind ArgReader::Next() {
  m_name.clear();
  m_inline.clear();
  m_hasInline = false;
  for (;;) {
    if (++m_index >= m_argc) {
      m_index = m_argc - 1;  // Text() stays valid; further calls keep returning End
      return Kind::End;
    }
    const char* arg = m_argv[m_index];
    if (m_optionsEnded || arg[0] != '-' || arg[1] == '\0') return Kind::Operand;
    if (std::strcmp(arg, "--") == 0) {
      m_optionsEnded = true;
      continue;
    }
    // Split for short options too, so that "-p=x" is named as "-p" and its value never echoed.
    const char* equals = std::strchr(arg, '=');
    if (equals == nullptr) {
      m_name = arg;
    } else {
      m_name.assign(arg, equals);
      m_inline = equals + 1;
      m_hasInline = true;
    }
    return Kind::Option;
  }
}

bool ArgReader::Value(std::string* value) {
  if (m_hasInline) {
    *value = m_inline;
    return true;
  }
  return Following(value);
}

bool ArgReader::Following(std::string* text) {
  if (m_index + 1 >= m_argc) return false;
  *text = m_argv[++m_index];
  return true;
}
