// SPDX-License-Identifier: MIT
// Dialog units: rounding, conversion, the fallback font, and templates
// turned into widgets at the converted places.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogUnits.h"
#include "tests/platform/ui/SyntheticTemplates.h"

using namespace platform::ui;
using namespace testui;

namespace {

struct MulDivCase {
  int a, b, c, expected;
};

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  const MulDivCase cases[] = {
      {10, 7, 4, 18},                   // 17.5
      {9, 7, 4, 16},                    // 15.75
      {-10, 7, 4, -18},                 // -17.5
      {1, 1, 2, 1},                     // 0.5
      {1, 1, 3, 0},                     // 0.33
      {5, 3, -2, -8},                   // -7.5
      {7, 0, 4, 0},     {3, 5, 0, -1},  // division by zero reports -1
  };
  for (const MulDivCase& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

struct MapCase {
  QRect du;
  BaseUnits base;
  QRect px;
};

TEST(DialogUnits, MapsQuarterWidthsAndEighthHeights) {
  const MapCase cases[] = {
      {QRect(0, 0, 4, 8), {7, 16}, QRect(0, 0, 7, 16)},
      {QRect(30, 23, 219, 14), {7, 16}, QRect(53, 46, 383, 28)},
      {QRect(251, 93, 22, 14), {6, 13}, QRect(377, 151, 33, 23)},
      {QRect(331, 133, 0, 0), {8, 15}, QRect(662, 249, 0, 0)},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(MapDialogRect(c.du, c.base), c.px) << c.du.x() << "," << c.du.y();
  }
}

TEST(DialogUnits, MissingFamilyFallsBackToDejaVuSansAtTheSameSize) {
  const QFont font = DialogFont(QStringLiteral("Microsoft Sans Serif"), 10);
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.pointSize(), 10);
  const QFont small = DialogFont(QStringLiteral("MS Shell Dlg"), 8);
  EXPECT_EQ(QFontInfo(small).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(small.pointSize(), 8);
}

TEST(DialogUnits, BaseUnitsGrowWithThePointSize) {
  const BaseUnits small = BaseUnitsOf(DialogFont(QStringLiteral("DejaVu Sans"), 8));
  const BaseUnits large = BaseUnitsOf(DialogFont(QStringLiteral("DejaVu Sans"), 10));
  EXPECT_GT(small.charWidth, 3);
  EXPECT_GT(small.charHeight, small.charWidth);
  EXPECT_GT(large.charWidth, small.charWidth);
  EXPECT_GT(large.charHeight, small.charHeight);
}

// The dialog font of the program's templates where their face is absent: DejaVu Sans at
// 10 pt, 13.3 px on the 96-dpi offscreen screen. By the font file's own tables (2048 units
// to the em) the 52 letters advance 422 px there in whole pixels, so a base unit is
// (422 / 26 + 1) / 2 = 8 px wide; a line is 12 px of ascent (1901 units) and 3 px of
// descent (483 units), 15 px high.
constexpr BaseUnits kDejaVu10{8, 15};

TEST(DialogUnits, TheDialogFontHasKnownBaseUnits) {
  const BaseUnits base = BaseUnitsOf(DialogFont(QStringLiteral("MS Shell Dlg"), 10));
  EXPECT_EQ(base.charWidth, kDejaVu10.charWidth);
  EXPECT_EQ(base.charHeight, kDejaVu10.charHeight);
}

// A window template built into widgets: controls sit at their dialog units turned into pixels
// by hand (x and width times 8/4, y and height times 15/8, halves away from zero).
TEST(DialogUnits, TemplateControlsSitAtTheirConvertedPlaces) {
  CDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.DialogBaseUnits().charWidth, kDejaVu10.charWidth);
  EXPECT_EQ(dlg.DialogBaseUnits().charHeight, kDejaVu10.charHeight);
  EXPECT_EQ(dlg.size(), QSize(662, 249));  // 331 x 133 units
  const struct {
    int id;
    QRect px;
  } places[] = {
      {window::kFirstPathEdit, QRect(60, 43, 438, 26)},   // 30, 23, 219 x 14 units
      {window::kLastPathEdit, QRect(60, 174, 438, 26)},   // 30, 93, 219 x 14 units
      {window::kAddButton, QRect(502, 43, 44, 26)},       // 251, 23, 22 x 14 units
      {window::kFirstPlay, QRect(604, 109, 44, 26)},      // 302, 58, 22 x 14 units
      {window::kBackButton, QRect(436, 214, 100, 26)},    // 218, 114, 50 x 14 units
      {window::kHiddenButton, QRect(548, 214, 100, 26)},  // 274, 114, 50 x 14 units
      {window::kHiddenEdit, QRect(180, 154, 100, 26)},    // 90, 82, 50 x 14 units
      {window::kNumberEdit, QRect(342, 163, 100, 26)},    // 171, 87, 50 x 14 units
  };
  for (const auto& p : places) {
    QWidget* w = dlg.GetDlgItem(p.id);
    ASSERT_NE(w, nullptr) << p.id;
    EXPECT_EQ(w->geometry(), p.px) << p.id;
  }
}

TEST(DialogUnits, ChildPageCoversTheParentClientArea) {
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  CDialog page(child::kTemplate);
  ASSERT_TRUE(page.Create(&main));
  EXPECT_FALSE(page.isWindow());
  EXPECT_EQ(page.parentWidget(), &main);
  EXPECT_TRUE(page.isHidden());  // a child template is created hidden
  EXPECT_EQ(page.geometry(), QRect(QPoint(0, 0), main.size()));
}

}  // namespace
