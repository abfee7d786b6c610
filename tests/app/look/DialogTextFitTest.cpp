// SPDX-License-Identifier: MIT
// Static texts of the templates, and texts set into them later, are shown
// whole in their boxes even where the dialog font is wider than the face the
// boxes were laid out for; texts that fit keep the dialog font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"
#include "tests/support/TestApplication.h"

namespace {

using platform::ui::CDialog;

int InkPixels(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++ink;
  return ink;
}

// Whether the label shows its whole text: it puts as much ink on screen as the
// same text drawn at its font and wrap width on a canvas that clips nothing.
::testing::AssertionResult ShownWhole(QLabel* label) {
  const QRect box = label->contentsRect();
  QImage canvas(box.width() * 3, box.height() * 6, QImage::Format_RGB32);
  canvas.fill(label->palette().color(QPalette::Window));
  {
    QPainter painter(&canvas);
    painter.setFont(label->font());
    painter.setPen(label->palette().color(QPalette::WindowText));
    const int flags =
        static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(QRect(0, 0, box.width(), canvas.height()), flags, label->text());
  }
  const int whole = InkPixels(canvas);
  const int shown = InkPixels(label->grab().toImage().convertToFormat(QImage::Format_RGB32));
  if (whole > 0 && shown == whole) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << '"' << label->text().toStdString() << "\" shows " << shown << " of " << whole
         << " ink pixels at " << label->font().pointSizeF() << " pt";
}

QList<QLabel*> TextLabels(const QWidget* dialog) {
  QList<QLabel*> labels;
  for (QLabel* label : dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!label->text().isEmpty()) labels.append(label);
  return labels;
}

class DialogTextFit : public ::testing::TestWithParam<int> {};

TEST_P(DialogTextFit, EveryStaticTextIsShownWhole) {
  CDialog dialog(GetParam());
  ASSERT_TRUE(dialog.Create());
  const double dialogPoints = dialog.font().pointSizeF();
  const QList<QLabel*> labels = TextLabels(&dialog);
  ASSERT_FALSE(labels.isEmpty());
  for (QLabel* label : labels) {
    EXPECT_TRUE(ShownWhole(label));
    // Smaller only where the text needs it, and never past readable.
    EXPECT_LE(label->font().pointSizeF(), dialogPoints) << label->text().toStdString();
    EXPECT_GE(label->font().pointSizeF(), dialogPoints * 0.6) << label->text().toStdString();
    if (QFontMetrics(dialog.font()).horizontalAdvance(label->text()) <=
        label->contentsRect().width()) {
      EXPECT_EQ(label->font().pointSizeF(), dialogPoints) << label->text().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogTextFit,
                         ::testing::Values(res::kAboutTemplate, res::kMainTemplate,
                                           res::kUploadTemplate, res::kLoginTemplate),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Template" + std::to_string(info.param);
                         });

// Texts set while the dialog runs are fitted each time: a long one shrinks,
// and a short one after it gets the dialog font back.
TEST(DialogTextFitLater, SetTextsAreFittedEachTime) {
  CDialog dialog(res::kUploadTemplate);
  ASSERT_TRUE(dialog.Create());
  const double dialogPoints = dialog.font().pointSizeF();
  struct Step {
    int id;
    const char* text;
    bool smaller;
  };
  const Step steps[] = {
      {res::upload::kWaitText, "File uploading, please wait...", false},
      {res::upload::kWaitText, "File uploading, please wait a little longer.", true},
      {res::upload::kWaitText, "File uploading, please wait.", false},
      {res::upload::kCountText, "5 of 5", false},
      {res::upload::kCountText, "File 5 of 5 is going up to the camera", true},
      {res::upload::kCountText, "1 of 5", false},
  };
  for (const Step& step : steps) {
    dialog.SetDlgItemText(step.id, QString::fromUtf8(step.text));
    auto* label = dialog.Item<QLabel>(step.id);
    ASSERT_NE(label, nullptr) << step.id;
    EXPECT_EQ(label->text(), QString::fromUtf8(step.text));
    EXPECT_TRUE(ShownWhole(label));
    if (step.smaller)
      EXPECT_LT(label->font().pointSizeF(), dialogPoints) << step.text;
    else
      EXPECT_EQ(label->font().pointSizeF(), dialogPoints) << step.text;
  }
}

}  // namespace
