// SPDX-License-Identifier: MIT
#pragma once
// The one application object of a GUI test binary, and readable Qt values in failures.
// Binaries declared GUI in tests/CMakeLists.txt make it before their first test.
#include <QString>
#include <QStringList>
#include <ostream>

namespace sonvelle::test {

// Made on first use and kept to the end of the process: at exit the toolkit's own
// globals may already be gone, so it is never destroyed.
void EnsureApplication();

}  // namespace sonvelle::test

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  for (qsizetype i = 0; i < list.size(); ++i)
    *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
  *out << '}';
}
