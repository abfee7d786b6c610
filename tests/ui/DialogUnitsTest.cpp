// Dialog units: rounding, conversion, the fallback font, and templates
// turned into widgets at the converted places.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogUnits.h"
#include "tests/ui/SyntheticTemplates.h"

using namespace platform::ui;
using namespace testui;

namespace {

// Checks the arithmetic that turns dialog units into pixels, then the dialogs laid out with it.
// The first tests use fixed numbers for rounding and rectangle mapping. The later ones build
// templates and compare widget geometry with the same mapping, using the base units the dialog
// itself reports, because those depend on the font in use.
struct MulDivCase {
  int a, b, c, expected;
};

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  const MulDivCase cases[] = {
      {10, 7, 4, 18},   // 17.5
      {9, 7, 4, 16},    // 15.75
      {-10, 7, 4, -18}, // -17.5
      {1, 1, 2, 1},     // 0.5
      {1, 1, 3, 0},     // 0.33
      {5, 3, -2, -8},   // -7.5
      {7, 0, 4, 0},
      {3, 5, 0, -1},    // division by zero reports -1
  };
  for (const MulDivCase& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

// A rectangle in dialog units, the base units of a font as width and height, and the pixels
// expected.
struct MapCase {
  QRect du;
  BaseUnits base;
  QRect px;
};

// Horizontal values are scaled by charWidth / 4 and vertical ones by charHeight / 8, rounded to
// nearest. With base 7 by 16, x = 30 gives 52.5 and so 53, y = 23 gives 46, and the width 219
// gives 383.25 and so 383.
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
  // QFontInfo names the font actually matched, while QFont would only repeat the request. The test
  // needs DejaVu Sans installed and the requested families absent.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.pointSize(), 10);
  const QFont small = DialogFont(QStringLiteral("MS Shell Dlg"), 8);
  EXPECT_EQ(QFontInfo(small).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(small.pointSize(), 8);
}

// Compares sizes only with each other, since exact metrics vary with the font's version and
// rendering.
TEST(DialogUnits, BaseUnitsGrowWithThePointSize) {
  const BaseUnits small = BaseUnitsOf(DialogFont(QStringLiteral("DejaVu Sans"), 8));
  const BaseUnits large = BaseUnitsOf(DialogFont(QStringLiteral("DejaVu Sans"), 10));
  EXPECT_GT(small.charWidth, 3);
  EXPECT_GT(small.charHeight, small.charWidth);
  EXPECT_GT(large.charWidth, small.charWidth);
  EXPECT_GT(large.charHeight, small.charHeight);
}

// A window template built into widgets: every control sits where its dialog units say.
TEST(DialogUnits, TemplateControlsSitAtTheirConvertedPlaces) {
  CDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  const BaseUnits base = dlg.DialogBaseUnits();
  ASSERT_GT(base.charWidth, 0);
  // The template's 331 by 133 units describe the area that holds the controls, without any window
  // frame.
  EXPECT_EQ(dlg.size(), MapDialogRect(QRect(0, 0, 331, 133), base).size());
  const struct {
    int id;
    QRect du;
  } places[] = {
      {window::kFirstPathEdit, QRect(30, 23, 219, 14)}, {window::kLastPathEdit, QRect(30, 93, 219, 14)},
      {window::kAddButton, QRect(251, 23, 22, 14)},     {window::kFirstPlay, QRect(302, 58, 22, 14)},
      {window::kBackButton, QRect(218, 114, 50, 14)},   {window::kHiddenButton, QRect(274, 114, 50, 14)},
      {window::kHiddenEdit, QRect(90, 82, 50, 14)},     {window::kNumberEdit, QRect(171, 87, 50, 14)},
  };
  for (const auto& p : places) {
    QWidget* w = dlg.GetDlgItem(p.id);
    ASSERT_NE(w, nullptr) << p.id;
    // geometry is relative to the parent, as template coordinates are, so the dialog's place on
    // the screen does not matter.
    EXPECT_EQ(w->geometry(), MapDialogRect(p.du, base)) << p.id;
  }
  // Proportions follow the dialog units: the path edit is ten "+" buttons wide, near enough.
  const double ratio =
      double(dlg.GetDlgItem(window::kFirstPathEdit)->width()) / dlg.GetDlgItem(window::kAddButton)->width();
  // The tolerance absorbs the rounding of both widths: at a base width of 7 they are 383 and 39
  // pixels, a ratio of 9.82 against 9.95.
  EXPECT_NEAR(ratio, 219.0 / 22.0, 0.4);
}

TEST(DialogUnits, ChildPageCoversTheParentClientArea) {
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  CDialog page(child::kTemplate);
  ASSERT_TRUE(page.Create(&main));
  EXPECT_FALSE(page.isWindow());
  EXPECT_EQ(page.parentWidget(), &main);
  EXPECT_TRUE(page.isHidden());  // a child template is created hidden
  // The page starts at the parent's origin and takes the parent's full size.
  EXPECT_EQ(page.geometry(), QRect(QPoint(0, 0), main.size()));
}

}  // namespace
