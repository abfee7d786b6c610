// SPDX-License-Identifier: MIT
#pragma once
// Dialog units to pixels. One horizontal unit is a quarter of the dialog
// font's average character width, one vertical unit an eighth of its height.
#include <QFont>
#include <QRect>
#include <QString>

namespace platform::ui {

struct BaseUnits {
  int charWidth = 0;   // average character width, pixels
  int charHeight = 0;  // character cell height, pixels
};

// The font a template names; a family that is not installed falls back to
// DejaVu Sans at the same point size.
QFont DialogFont(const QString& family, int pointSize);
BaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded half away from zero, as dialog-unit conversion rounds.
int MulDiv(int a, int b, int c);
QRect MapDialogRect(const QRect& dialogUnits, const BaseUnits& base);

}  // namespace platform::ui
