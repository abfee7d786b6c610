// SPDX-License-Identifier: MIT
#pragma once
// The one place that converts between UTF-16 text and the 8-bit text of the
// locale's code page. A character the code page lacks becomes its default character.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>

namespace platform::text {

QByteArray ToAnsi(const QString& text);
// ToAnsi for text that may carry credentials: in a UTF-8 locale written into one buffer
// that is only ever shrunk in place, so the conversion leaves no copy behind in a freed block.
std::string ToAnsiString(QStringView text);
// Reads at most maxBytes bytes and stops at the first NUL.
QString FromAnsi(const char* bytes, qsizetype maxBytes);
// FromAnsi for text that comes from the network: a byte that is not valid in the
// locale's encoding is read as Latin-1 instead of being lost, so "Caf\xE9" stays "Café".
QString FromAnsiOrLatin1(const char* bytes, qsizetype maxBytes);

}  // namespace platform::text
