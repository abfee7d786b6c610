// SPDX-License-Identifier: MIT
// The page for many cameras on the screen it runs on (ctest runs this binary on screens from
// 1024x600 to 2560x1440 at scale 1 and 2): the window starts inside the available area, every
// control can be brought into sight there, and the window resizes with the grid taking the room.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include "tests/app/many/ManyPageSupport.h"
#include "tests/support/WaitUntil.h"

namespace testmany {
namespace {

using sonvelle::test::WaitUntil;

constexpr int kCameras = 32;

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class ManyFitTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_sim = std::make_unique<CamSimProcess>(
        std::vector<std::string>{"--count", std::to_string(kCameras)});
    ASSERT_TRUE(m_sim->Started()) << m_sim->Error();
    std::vector<CamSimCamera> cameras;
    for (int i = 0; i < kCameras; ++i) cameras.push_back(m_sim->Camera(i));
    m_sizeBefore = m_dlg->size();
    OpenPage(cameras);
  }

  QRect Available() const { return m_dlg->screen()->availableGeometry(); }
  QScrollArea* Scroll() const { return Page()->findChild<QScrollArea*>(); }

  // Every button and path field, scrolled into sight in turn, lies whole on the screen and in
  // the page's visible part.
  void ExpectEveryControlReachable(const char* when) {
    QScrollArea* scroll = Scroll();
    ASSERT_NE(scroll, nullptr) << when;
    QList<QWidget*> controls;
    for (QAbstractButton* b : Page()->findChildren<QAbstractButton*>()) controls << b;
    for (QLineEdit* e : Page()->findChildren<QLineEdit*>()) controls << e;
    ASSERT_GE(controls.size(), 5 * 4 + 6) << when;
    for (QWidget* w : controls) {
      if (w->isHidden()) continue;
      // Not ensureWidgetVisible: for a text field it brings only the cursor into sight.
      const QPoint centre = w->mapTo(scroll->widget(), w->rect().center());
      scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
      const QRect rect = GlobalRect(w);
      const QRect viewport = GlobalRect(scroll->viewport());
      EXPECT_TRUE(Available().contains(rect))
          << when << ": " << w->objectName().toStdString() << " at " << Describe(rect).toStdString()
          << " is off the screen " << Describe(Available()).toStdString();
      EXPECT_TRUE(viewport.contains(rect))
          << when << ": " << w->objectName().toStdString() << " at " << Describe(rect).toStdString()
          << " cannot be scrolled into the page's view " << Describe(viewport).toStdString();
      EXPECT_GE(w->width(), w->minimumSizeHint().width() / 2) << w->objectName().toStdString();
    }
  }

  std::unique_ptr<CamSimProcess> m_sim;
  QSize m_sizeBefore;
};

TEST_F(ManyFitTest, TheScreenIsTheOneThisRunNames) {
  // Without it a platform that ignored its screen file would pass every test below on 800x600.
  const QByteArray named = qgetenv("SONVELLE_TEST_SCREEN");
  if (named.isEmpty()) GTEST_SKIP() << "run without a named screen";
  const QList<QByteArray> parts = named.split(':');
  ASSERT_EQ(parts.size(), 2);
  const double scale = parts[1].toDouble();
  const QSize logical = m_dlg->screen()->geometry().size();
  EXPECT_EQ(QStringLiteral("%1x%2")
                .arg(qRound(logical.width() * scale))
                .arg(qRound(logical.height() * scale))
                .toLatin1(),
            parts[0]);
  EXPECT_DOUBLE_EQ(m_dlg->devicePixelRatioF(), scale);
}

TEST_F(ManyFitTest, TheWindowStartsOnTheScreenAndEveryControlCanBeReached) {
  const QRect frame = m_dlg->frameGeometry();
  EXPECT_TRUE(Available().contains(frame)) << "window " << Describe(frame).toStdString() << " on "
                                           << Describe(Available()).toStdString();
  EXPECT_EQ(Page()->geometry(), m_dlg->rect()) << "the page fills the window";
  EXPECT_EQ(Page()->Table()->topLevelItemCount(), kCameras);
  ExpectEveryControlReachable("at the start");
}

TEST_F(ManyFitTest, TheWindowResizesAndTheGridTakesTheRoom) {
  ASSERT_LT(m_dlg->minimumWidth(), m_dlg->maximumWidth()) << "the window can be resized";
  // As small as the window lets itself be made: all still in reach, scrolled where need be.
  m_dlg->resize(m_dlg->minimumSize());
  ASSERT_TRUE(WaitUntil([&] { return Page()->size() == m_dlg->size(); }, 10000));
  ExpectEveryControlReachable("at the least size");

  // Taller by some rows' worth: the grid grows by it, the slot rows and buttons do not. From
  // a size where the page needs no scrolling, so that all the room added is the grid's
  // (it may be larger than a small screen: this is about the layout).
  const QSize start(600, 700);
  m_dlg->resize(start);
  ASSERT_TRUE(WaitUntil([&] { return Page()->size() == start; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !Scroll()->verticalScrollBar()->isVisible(); }, 10000));
  const int tableBefore = Page()->Table()->height();
  const int buttonBefore = Page()->GetDlgItem(kUploadAllButton)->height();
  const int taller = 200;
  m_dlg->resize(start + QSize(0, taller));
  ASSERT_TRUE(WaitUntil([&] { return Page()->size() == start + QSize(0, taller); }, 10000));
  EXPECT_TRUE(
      WaitUntil([&] { return Page()->Table()->height() >= tableBefore + taller * 3 / 4; }, 10000))
      << "the grid was " << tableBefore << " high and is " << Page()->Table()->height();
  EXPECT_EQ(Page()->GetDlgItem(kUploadAllButton)->height(), buttonBefore);

  ClickPage(kBackButton);
  ASSERT_TRUE(testapp::WaitUntil([&] { return Page() == nullptr; }));
  EXPECT_EQ(m_dlg->size(), m_sizeBefore) << "Back gives the window its own size again";
  EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize()) << "and its fixed size";
}

}  // namespace
}  // namespace testmany
