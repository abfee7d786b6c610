// SPDX-License-Identifier: MIT
#include "cli/reports/JsonLine.h"

#include <QJsonDocument>
#include <QString>

namespace {

// C1 controls, zero-width and direction marks, line and paragraph separators, embeddings
// and overrides, isolates, and the byte-order mark.
constexpr struct {
  char16_t first;
  char16_t last;
} kEscaped[] = {
    {0x0080, 0x009F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF},
};

bool Escaped(char16_t c) {
  for (const auto& range : kEscaped) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

}  // namespace

QByteArray JsonLine(const QJsonObject& object) {
  // These characters never stand outside a string in JSON, so escaping them wherever they
  // appear keeps the line valid and means the same.
  const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (Escaped(c.unicode()))
      out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QChar(u'0'));
    else
      out += c;
  }
  return out.toUtf8();
}
