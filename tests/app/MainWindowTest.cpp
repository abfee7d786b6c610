// SPDX-License-Identifier: MIT
// The main window: start-up state, the page switch, Back, the about entry,
// and the ways the program ends.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/AboutDlg.h"
#include "app/SlotTable.h"
#include "tests/app/AppTestSupport.h"

namespace testapp {
namespace {

// Drives a real main window through the posted messages, clicks and keys that move it between the
// search page, the slot panel and its end. The fixture supplies a window that starts on the search
// page; ChooseCamera posts the page's result to bring up the panel, and Back returns to the page.
// Tests that end the program repeatedly build a new window for each case, because one that had
// already ended would satisfy the next check at once. PanelIds collects the controls of the slot
// rows with the two page-wide buttons, so the visibility checks share one set.
std::vector<int> PanelIds() {
  std::vector<int> ids;
  for (const SlotControls& row : kSlotTable)
    ids.insert(ids.end(), {row.pathEdit, row.chooseButton, row.uploadButton, row.playButton});
  ids.insert(ids.end(), {kBackButton, kUploadAllButton});
  return ids;
}

// The search page is itself a child of the window, so a recursive search would also return the
// page's labels. isHidden reads the widget's own flag and so does not depend on whether its parent
// is on screen.
QStringList ShownLabels(QWidget* window) {
  QStringList texts;
  for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!label->isHidden()) texts.append(label->text());
  return texts;
}

const QString kNote = QStringLiteral(
    "Note: Currently only mp3 format audio files less than 10MB in size are supported.");

TEST_F(MainWindowTest, StartsOnTheSearchPageWithThePanelHidden) {
  EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Sonvelle"));
  ASSERT_NE(m_dlg->m_searchPage, nullptr);
  EXPECT_EQ(m_dlg->m_searchPage->parentWidget(), m_dlg.get());
  EXPECT_FALSE(m_dlg->m_searchPage->isHidden());
  for (int id : PanelIds()) EXPECT_TRUE(m_dlg->GetDlgItem(id)->isHidden()) << id;
  for (int id : {IDOK, kIpEdit, kPortEdit}) EXPECT_TRUE(m_dlg->GetDlgItem(id)->isHidden()) << id;
  EXPECT_EQ(ShownLabels(m_dlg.get()), (QStringList{"01", "02", "03", "04", "05", kNote}));
  // The labels and the note lie above the page.
  const QObjectList& children = m_dlg->children();
  // Qt keeps sibling widgets in stacking order in the children list, so a larger index means the
  // label is drawn above the page.
  const qsizetype page = children.indexOf(m_dlg->m_searchPage);
  for (QLabel* label : m_dlg->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    EXPECT_GT(children.indexOf(label), page) << label->text().toStdString();
}

TEST_F(MainWindowTest, FieldsStartWithTheirDefaults) {
  EXPECT_EQ(m_dlg->m_cameraHost, QString());
  EXPECT_EQ(m_dlg->m_cameraPort, 80);
  EXPECT_EQ(m_dlg->m_userName, QString());
  EXPECT_EQ(m_dlg->m_password, QString());
  EXPECT_EQ(m_dlg->m_timeoutMs, 300000);
  EXPECT_EQ(m_dlg->m_proxyHost, QString());
  EXPECT_EQ(m_dlg->m_proxyPort, 8080);
  EXPECT_EQ(m_dlg->m_useProxy, 0);
  EXPECT_EQ(m_dlg->m_bypassLocal, 0);
  EXPECT_EQ(m_dlg->m_proxyBypass, QString());
  EXPECT_EQ(m_dlg->m_musicList, QString());
  EXPECT_EQ(m_dlg->m_model, QString());
  EXPECT_EQ(m_dlg->m_firmware, QString());
  EXPECT_EQ(m_dlg->m_playingSlot, 0);
  EXPECT_EQ(m_dlg->m_isPlaying, 0);
  EXPECT_TRUE(m_dlg->m_jobSlots.isEmpty());
  EXPECT_TRUE(m_dlg->m_jobPaths.isEmpty());
  EXPECT_FALSE(m_dlg->m_hIcon.isNull());
  // The references and the settings every request reads are one and the same.
  m_dlg->m_cameraPort = 8081;
  // Written through the window's member and read back through the settings of m_music: a copy in
  // either place would still hold 80 here.
  EXPECT_EQ(m_dlg->m_music.m_settings.m_cameraPort, 8081);
}

TEST_F(MainWindowTest, PageDoneZeroFillsTheHiddenEditsAndShowsThePanel) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 8080, QStringLiteral("QVM-410T"),
               QStringLiteral("1.02"));
  EXPECT_EQ(m_dlg->GetDlgItemText(kIpEdit), QStringLiteral("192.0.2.7"));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPortEdit), QStringLiteral("8080"));
  EXPECT_EQ(m_dlg->m_model, QStringLiteral("QVM-410T"));
  EXPECT_EQ(m_dlg->m_firmware, QStringLiteral("1.02"));
  EXPECT_EQ(m_dlg->m_cameraHost, QString());  // only an upload copies the edits
  EXPECT_EQ(m_dlg->m_cameraPort, 80);
  for (int id : PanelIds()) EXPECT_FALSE(m_dlg->GetDlgItem(id)->isHidden()) << id;
  for (int id : {IDOK, kIpEdit, kPortEdit}) EXPECT_TRUE(m_dlg->GetDlgItem(id)->isHidden()) << id;
  // Showing changes no enabled state.
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kChooseButton1));
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kUploadButton1));
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kPlayButton1));
  EXPECT_FALSE(m_dlg->IsEnded());
}

TEST_F(MainWindowTest, PageDoneWithAnyOtherLParamEndsTheProgram) {
  // Zero is the one value that leads to the panel, so a positive, a negative and a larger number
  // stand for the rest.
  for (intptr_t lParam : {intptr_t(1), intptr_t(-1), intptr_t(7)}) {
    CSonvelleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.PostMessage(WM_PAGE_DONE, 0, lParam);
    ASSERT_TRUE(WaitUntil([&] { return dlg.IsEnded(); })) << lParam;
    EXPECT_EQ(dlg.EndResult(), IDOK) << lParam;
  }
}

TEST_F(MainWindowTest, ModalRunReturnsWhenTheSearchPageExits) {
  CSonvelleDlg dlg;
  // Posted before DoModal, which blocks until the window ends: the message waits in the queue and
  // is handled by the modal loop. In the other order the call would not return.
  dlg.PostMessage(WM_PAGE_DONE, 0, 1);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(MainWindowTest, BackShowsThePageAndKeepsEverything) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 8080, QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  const QString song = MakeFile(QStringLiteral("a.mp3"), QByteArray("ID3abc"));
  ChooseSlotFile(4, song);
  // The playing state is set by hand, so that no camera has to answer. Back and the second camera
  // must leave the caption and the slot number as they are.
  m_dlg->SetDlgItemText(kPlayButton4, QStringLiteral("Stop"));
  m_dlg->m_playingSlot = 4;
  m_dlg->m_isPlaying = 1;
  Click(kBackButton);
  EXPECT_FALSE(m_dlg->m_searchPage->isHidden());
  for (int id : PanelIds()) EXPECT_TRUE(m_dlg->GetDlgItem(id)->isHidden()) << id;
  // Another camera: only the edits, model and firmware change.
  ChooseCamera(QStringLiteral("192.0.2.9"), 81, QStringLiteral("QVM-415T"), QStringLiteral("1.04"));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPathEdit4), song);
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kUploadButton4));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPlayButton4), QStringLiteral("Stop"));
  EXPECT_EQ(m_dlg->m_playingSlot, 4);
  EXPECT_EQ(m_dlg->GetDlgItemText(kIpEdit), QStringLiteral("192.0.2.9"));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPortEdit), QStringLiteral("81"));
  EXPECT_EQ(m_dlg->m_model, QStringLiteral("QVM-415T"));
  EXPECT_EQ(m_dlg->m_firmware, QStringLiteral("1.04"));
}

TEST_F(MainWindowTest, CloseDeletesThePageAndEndsWithCancel) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 8080, QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  // A QPointer becomes null when its object is destroyed, so this tells a deleted page from one
  // whose member was merely cleared. The page is hidden by now, since the panel is showing, and
  // must be deleted all the same.
  QPointer<CDlgSearch> page = m_dlg->m_searchPage;
  m_dlg->close();
  EXPECT_EQ(m_dlg->m_searchPage, nullptr);
  EXPECT_TRUE(page.isNull());
  EXPECT_TRUE(m_dlg->IsEnded());
  EXPECT_EQ(m_dlg->EndResult(), IDCANCEL);
}

// One key press and what it must lead to. A window that stays open is expected to report result 0,
// and fileDialogs counts the file dialogs the key opens.
struct KeyCase {
  int focusId;
  Qt::Key key;
  bool ended;
  int result;
  int fileDialogs;
};

TEST_F(MainWindowTest, EnterAndEscapeInTheWindowEndTheProgram) {
  const KeyCase cases[] = {
      {kPathEdit1, Qt::Key_Return, true, IDOK, 0},
      {kPathEdit5, Qt::Key_Enter, true, IDOK, 0},
      {kPathEdit1, Qt::Key_Escape, true, IDCANCEL, 0},
      {kChooseButton1, Qt::Key_Escape, true, IDCANCEL, 0},
      {kChooseButton1, Qt::Key_Return, false, 0, 1},  // Enter on "+" runs its handler instead
  };
  for (const KeyCase& c : cases) {
    // A script for each case keeps the count of file dialogs from carrying over into the next one.
    StrictDialogs script;
    script.AllowMessage(kCameraNotFound);
    // The file dialog opened by Enter on "+" needs an answer; cancelling it lets the handler
    // return without a file chosen.
    if (c.fileDialogs != 0) script.QueueCancel();
    CSonvelleDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.PostMessage(WM_PAGE_DONE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.GetDlgItem(kPathEdit1)->isHidden(); }));
    // Qt gives keyboard focus only to a widget in the active window, so the window is activated
    // before setFocus.
    dlg.activateWindow();
    dlg.GetDlgItem(c.focusId)->setFocus();
    QTest::keyClick(dlg.GetDlgItem(c.focusId), c.key);
    EXPECT_EQ(dlg.IsEnded(), c.ended) << c.focusId;
    EXPECT_EQ(dlg.EndResult(), c.result) << c.focusId;
    EXPECT_EQ(script.FileDialogs().size(), c.fileDialogs) << c.focusId;
  }
}

TEST_F(MainWindowTest, TheWindowMenuEndsWithTheAboutEntry) {
  const QList<QAction*> actions = m_dlg->SystemMenu()->actions();
  // This has to be fatal: with fewer than two entries the index size() - 2 below would be out of
  // range.
  ASSERT_GE(actions.size(), 2);
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_EQ(actions.last()->text(), QStringLiteral("&About Sonvelle..."));
}

// Windows reserves the low four bits of a WM_SYSCOMMAND number, so the numbers 16 to 31 all mean
// command 16. Masked with 0xFFF0, 17 and 31 both give 16, while 32 stays 32 and 0 stays 0.
TEST_F(MainWindowTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
  int opened = 0;
  QString title;
  QStringList texts;
  ModalWatcher watcher([&](QWidget* w) {
    auto* about = dynamic_cast<CAboutDlg*>(w);
    // Skips other modal windows and a box that Escape has already ended, so that one opening is
    // counted once even if the watcher reports the box again.
    if (!about || about->IsEnded()) return;
    ++opened;
    title = about->windowTitle();
    // Starts afresh for each box, since the texts of three openings would otherwise pile up and
    // fail the comparison below.
    texts.clear();
    for (QLabel* label : about->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts.append(label->text());
    // The box is modal, so Dispatch returns only after something ends it; Escape does that from
    // inside the watcher.
    QTest::keyClick(about, Qt::Key_Escape);
  });
  const struct {
    uint32_t id;
    int opens;
  } cases[] = {{16, 1}, {17, 1}, {31, 1}, {32, 0}, {0, 0}};
  for (const auto& c : cases) {
    // The count runs on over all cases, so each case is judged by its difference. Dispatch handles
    // the message before returning, which lets the check follow without a wait.
    const int before = opened;
    m_dlg->Dispatch(WM_SYSCOMMAND, c.id, 0);
    EXPECT_EQ(opened - before, c.opens) << c.id;
  }
  EXPECT_EQ(title, QStringLiteral("About Sonvelle"));
  EXPECT_EQ(texts, QStringList({QStringLiteral("Sonvelle Version 1.0"),
                                QStringLiteral("Copyright (C) 2026 The Sonvelle developers")}));
  EXPECT_FALSE(m_dlg->IsEnded());
  // The menu item reaches the same handler.
  m_dlg->SystemMenu()->actions().last()->trigger();
  // Three openings come from the numbers 16, 17 and 31, and the fourth from the menu item.
  EXPECT_EQ(opened, 4);
}

}  // namespace
}  // namespace testapp
