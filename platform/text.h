#pragma once
// The one place that converts between UTF-16 text and the 8-bit text of the
// locale's code page. A character the code page lacks becomes its default character.
#include <QByteArray>
#include <QString>

namespace platform::text {

QByteArray ToAnsi(const QString& text);
// Reads at most maxBytes bytes and stops at the first NUL.
QString FromAnsi(const char* bytes, qsizetype maxBytes);

}  // namespace platform::text
