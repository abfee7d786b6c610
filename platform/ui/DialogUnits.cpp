// SPDX-License-Identifier: MIT
#include "platform/ui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>

namespace platform::ui {

// Turns rectangles in dialog units into pixels for a given font. DialogFont chooses the font,
// BaseUnitsOf measures it, and MapDialogRect scales position and size by those measurements. Each
// number goes through MulDiv separately, so all are rounded by one rule.
QFont DialogFont(const QString& family, int pointSize) {
  const bool installed = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
  QFont font(installed ? family : QStringLiteral("DejaVu Sans"));
  font.setPointSize(pointSize);
  return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
  // Average over the 52 letters, halved with rounding, as dialog fonts are measured.
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const QFontMetrics metrics(font);
  BaseUnits base;
  // An advance of 364 pixels gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
  base.charWidth = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
  base.charHeight = metrics.height();
  return base;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  // The sign is set aside so that halves round away from zero: -2 * 7 / 4 gives (14 + 2) / 4 = 4,
  // returned as -4.
  const bool negative = (product < 0) != (c < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const QRect& du, const BaseUnits& base) {
  const int left = MulDiv(du.x(), base.charWidth, 4);
  const int top = MulDiv(du.y(), base.charHeight, 8);
  const int width = MulDiv(du.width(), base.charWidth, 4);
  const int height = MulDiv(du.height(), base.charHeight, 8);
  return QRect(left, top, width, height);
}

}  // namespace platform::ui
