// Static texts of the templates, and texts set into them later, are shown
// whole in their boxes even where the dialog font is wider than the face the
// boxes were laid out for; texts that fit keep the dialog font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"
#include "tests/ui/QtAppEnvironment.h"

namespace {

using platform::ui::CDialog;

// Whether the label's box holds its whole text at the font it now has.
::testing::AssertionResult ShownWhole(const QLabel* label) {
  const QRect box = label->contentsRect();
  const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QFontMetrics metrics(label->font());
  const QRect need = metrics.boundingRect(box, flags, label->text());
  // Lines after the first need a line spacing each; the first only its height.
  const int lines = std::max(1, (need.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
  const int inkHeight = (lines - 1) * metrics.lineSpacing() + metrics.height();
  const int width = lines == 1 ? metrics.horizontalAdvance(label->text()) : need.width();
  if (width <= box.width() && inkHeight <= box.height())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << '"' << label->text().toStdString() << "\" needs " << width << 'x'
         << inkHeight << " in a box of " << box.width() << 'x' << box.height() << " at "
         << label->font().pointSizeF() << " pt";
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
  for (const QLabel* label : labels) {
    EXPECT_TRUE(ShownWhole(label));
    // Smaller only where the text needs it, and never past readable.
    EXPECT_LE(label->font().pointSizeF(), dialogPoints) << label->text().toStdString();
    EXPECT_GE(label->font().pointSizeF(), dialogPoints * 0.6) << label->text().toStdString();
    if (QFontMetrics(dialog.font()).horizontalAdvance(label->text()) <= label->contentsRect().width()) {
      EXPECT_EQ(label->font().pointSizeF(), dialogPoints) << label->text().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogTextFit, ::testing::Values(100, 102, 129, 131),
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
      {1030, "File uploading, please wait...", false},
      {1030, "File uploading, please wait a little longer.", true},
      {1030, "File uploading, please wait.", false},
      {res::kUploadCountText, "5 of 5", false},
      {res::kUploadCountText, "File 5 of 5 is going up to the camera", true},
      {res::kUploadCountText, "1 of 5", false},
  };
  for (const Step& step : steps) {
    dialog.SetDlgItemText(step.id, QString::fromUtf8(step.text));
    const auto* label = dialog.Item<QLabel>(step.id);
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
