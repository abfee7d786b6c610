// SPDX-License-Identifier: MIT
// The page for many cameras as assistive tools hear it, through QAccessible: Play's name
// follows its caption, every control has a tip and a description, and what a page covers
// (the main window's slot labels) is reported as not showing.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "tests/app/many/ManyPageSupport.h"

namespace testmany {
namespace {

QAccessibleInterface* Heard(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

QString HeardName(QWidget* w) {
  QAccessibleInterface* a = Heard(w);
  return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

TEST_F(ManyPageTest, AfterPlayTheButtonIsHeardAsStopAndAfterStopAsPlay) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QFile stored(QString::fromStdString(sim.StorageDir()) + "/04.mp3");
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("ID3");
  stored.close();
  OpenPage({sim.Camera()});
  QWidget* play = Page()->GetDlgItem(kPlayButton1 + 3);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(HeardName(play), "Play");

  ClickPage(kPlayButton1 + 3);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Page()->GetDlgItemText(kPlayButton1 + 3), "Stop");
  EXPECT_EQ(HeardName(play), "Stop");
  EXPECT_EQ(HeardName(Page()->GetDlgItem(kPlayButton1)), "Play")
      << "the other slots are as they were";

  ClickPage(kPlayButton1 + 3);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Page()->GetDlgItemText(kPlayButton1 + 3), "Play");
  EXPECT_EQ(HeardName(play), "Play");
}

TEST_F(ManyPageTest, EveryControlHasATipAndTheSameDescription) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  // A few by their words; every one below by having them at all.
  const struct {
    int id;
    const char* tip;
  } known[] = {
      {kChooseButton1 + 2, "Choose an MP3 file for slot 03 of every camera"},
      {kUploadButton1,
       "Upload the file of slot 01 to the cameras chosen in the list, else to every camera"},
      {kUploadAllButton,
       "Upload the files of all slots that have one to the cameras chosen in the list, else to "
       "every camera, in slot order"},
      {kLoginAgainButton, "Log in again to the cameras that refused the login or did not answer"},
      {kIdentifyButton,
       "Each camera says \"This is camera NAME\" in turn, to tell the speakers apart"},
  };
  for (const auto& k : known) EXPECT_EQ(Page()->GetDlgItem(k.id)->toolTip(), k.tip) << k.id;

  QList<QWidget*> controls{Page()->Table()};
  for (QPushButton* b : Page()->findChildren<QPushButton*>()) controls << b;
  for (QLineEdit* e : Page()->findChildren<QLineEdit*>()) controls << e;
  for (QCheckBox* c : Page()->findChildren<QCheckBox*>()) controls << c;
  for (QComboBox* c : Page()->findChildren<QComboBox*>()) controls << c;
  for (QProgressBar* p : Page()->findChildren<QProgressBar*>()) controls << p;
  // The grid, the slot rows, the template's buttons and fields, the log's two buttons, the
  // health check box, the group selector, and Push to talk with its meter.
  ASSERT_EQ(controls.size(), 1 + 5 * 3 + 8 + 6 + 2 + 2 + 2);
  QSet<QString> tips;
  for (QWidget* w : controls) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_FALSE(w->toolTip().isEmpty());
    tips.insert(w->toolTip());
    QAccessibleInterface* a = Heard(w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Description), w->toolTip());
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      EXPECT_EQ(a->text(QAccessible::Name), b->text());
    }
  }
  EXPECT_EQ(tips.size(), controls.size()) << "each control says what it alone does";
}

// Which of the main window's labels assistive tools hear as showing.
QStringList HeardLabels(QWidget* window) {
  QStringList heard;
  for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    QAccessibleInterface* a = Heard(label);
    if (a && !a->state().invisible) heard << a->text(QAccessible::Name);
  }
  return heard;
}

TEST_F(ManyPageTest, TheSlotLabelsAreHeardOnlyWhereTheySeemToShow) {
  const QStringList labels{"01",
                           "02",
                           "03",
                           "04",
                           "05",
                           "Note: Currently only mp3 format audio files less than 10MB in size "
                           "are supported."};
  ASSERT_FALSE(m_dlg->m_searchPage->isHidden());
  // The search page lies under the labels, which are left undrawn: unheard too.
  EXPECT_EQ(HeardLabels(m_dlg.get()), QStringList());
  for (QLabel* label : m_dlg->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(label->isHidden()) << "still shown, as the window always had them";

  ChooseCamera(QStringLiteral("127.0.0.1"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  EXPECT_EQ(HeardLabels(m_dlg.get()), labels) << "the slot panel shows them all";

  Click(res::mainwindow::kBackButton);
  ASSERT_FALSE(m_dlg->m_searchPage->isHidden());
  EXPECT_EQ(HeardLabels(m_dlg.get()), QStringList());

  // The page for many cameras covers them all.
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  EXPECT_EQ(HeardLabels(m_dlg.get()), QStringList());
}

}  // namespace
}  // namespace testmany
