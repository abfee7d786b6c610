// SPDX-License-Identifier: MIT
// The slot labels and the note of the main window stay shown above the search
// page, but leave the camera list as the page draws it; on the slot panel
// they are drawn.
#include <QImage>
#include <QLabel>

#include "tests/app/AppTestSupport.h"

namespace testapp {
namespace {

// The window and the page alone may come in different pixel formats.
QImage Picture(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int InkPixels(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++ink;
  return ink;
}

TEST_F(MainWindowTest, LabelsKeepOffTheCameraListAndShowOnThePanel) {
  CDlgSearch* page = m_dlg->m_searchPage;
  ASSERT_NE(page, nullptr);
  // The empty search has ended, so the page looks the same in both pictures.
  ASSERT_TRUE(
      WaitUntil([page] { return page->IsDlgItemEnabled(res::search::kRescanButton); }, 10000));
  const QList<QLabel*> labels = m_dlg->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(labels.size(), 6);

  const QImage window = Picture(m_dlg.get());
  const QImage pageAlone = Picture(page);
  for (const QLabel* label : labels) {
    ASSERT_FALSE(label->isHidden());
    const QRect box = label->geometry();
    EXPECT_EQ(window.copy(box), pageAlone.copy(box)) << label->text().toStdString();
  }

  ChooseCamera(QStringLiteral("127.0.0.1"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  const QImage panel = Picture(m_dlg.get());
  for (const QLabel* label : labels)
    EXPECT_GT(InkPixels(panel.copy(label->geometry())), 0) << label->text().toStdString();

  Click(kBackButton);  // Back: the list is clean again
  ASSERT_FALSE(page->isHidden());
  const QImage back = Picture(m_dlg.get());
  const QImage pageAgain = Picture(page);
  for (const QLabel* label : labels)
    EXPECT_EQ(back.copy(label->geometry()), pageAgain.copy(label->geometry()))
        << label->text().toStdString();
}

}  // namespace
}  // namespace testapp
