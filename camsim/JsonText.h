// SPDX-License-Identifier: MIT
#pragma once
// A small JSON writer for the status page; the simulator has no JSON library.
#include <cstdint>
#include <string>
#include <string_view>

namespace camsim {

class JsonText {
 public:
  JsonText& Open(char bracket);
  JsonText& Close(char bracket);
  JsonText& Key(std::string_view key);
  JsonText& String(std::string_view value);
  JsonText& Number(uint64_t value);
  const std::string& Text() const { return m_text; }

 private:
  void Separate();
  void Quote(std::string_view text);
  std::string m_text;
  bool m_first = true;
  bool m_afterKey = false;
};

}  // namespace camsim
