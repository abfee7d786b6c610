// SPDX-License-Identifier: MIT
#pragma once
// A command's arguments read the way command lines usually go: "--name value" and
// "--name=value" alike, and "--" ending the options, so that every later argument is an
// operand even when it starts with '-'.
#include <string>

class ArgReader {
 public:
  enum class Kind { End, Option, Operand };

  // argv[0] is the command's name and is skipped.
  ArgReader(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

  // Moves to the next argument; a lone "--" is consumed here and never returned.
  Kind Next();
  // The option's name without an inline value ("--camera" of "--camera=h").
  const std::string& Name() const { return m_name; }
  bool HasInlineValue() const { return m_hasInline; }
  // The whole current argument, as given.
  const char* Text() const { return m_argv[m_index]; }
  // The option's value: what follows '=', or else the next argument taken literally.
  // False when there is none.
  bool Value(std::string* value);
  // The next argument taken literally (a FILE after --slot K); false at the end.
  bool Following(std::string* text);
  bool OptionsEnded() const { return m_optionsEnded; }

 private:
  int m_argc;
  char** m_argv;
  int m_index = 0;
  bool m_optionsEnded = false;
  std::string m_name;
  std::string m_inline;
  bool m_hasInline = false;
};
