// SPDX-License-Identifier: MIT
#pragma once
// An argument vector as the commands get it, argv[0] being the command's name, for feeding
// the parsers in-process from tables.
#include <string>
#include <vector>

class Argv {
 public:
  explicit Argv(const std::vector<std::string>& args) : m_args(args) {
    for (std::string& arg : m_args) m_pointers.push_back(arg.data());
    m_pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(m_args.size()); }
  char** Values() { return m_pointers.data(); }

 private:
  std::vector<std::string> m_args;
  std::vector<char*> m_pointers;
};
