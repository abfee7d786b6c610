// SPDX-License-Identifier: MIT
#include "fleet/ShownText.h"

#include <QList>
#include <QStringView>

namespace {

bool IsControl(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // Format controls (bidi overrides and isolates, zero-width characters) reorder or
  // hide what follows; line and paragraph separators break a row.
  switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
  }
}

QString Escape(char32_t c) {
  switch (c) {
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\t': return QStringLiteral("\\t");
    default: break;
  }
  if (c < 0x80) return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
  if (c <= 0xFFFF) return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
  return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

}  // namespace

QString ShownText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const char32_t c : QStringView(text).toUcs4()) {
    if (c == '\\')
      shown += QStringLiteral("\\\\");
    else if (IsControl(c))
      shown += Escape(c);
    else
      shown += QString::fromUcs4(&c, 1);
  }
  return shown;
}
