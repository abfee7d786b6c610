// SPDX-License-Identifier: MIT
// Enter, Escape and the close box, and modal runs that disable their owner.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/WinApp.h"
#include "tests/platform/ui/RecordingDialog.h"
#include "tests/support/TestApplication.h"

using namespace platform::ui;
using namespace testui;
using testui::RecordingDialog;

namespace {

struct KeyCase {
  int templateId;
  int focusId;
  Qt::Key key;
  std::vector<int> commands;  // what reaches OnCommand, in order
  bool ended;
  int result;
};

TEST(DialogKeys, EnterAndEscapeSendTheDialogCommands) {
  const KeyCase cases[] = {
      {form::kTemplate, form::kNameEdit, Qt::Key_Return, {IDOK}, true, IDOK},   // default button
      {form::kTemplate, form::kSecretEdit, Qt::Key_Enter, {IDOK}, true, IDOK},  // keypad Enter too
      // a focused button clicks itself
      {form::kTemplate, IDCANCEL, Qt::Key_Return, {IDCANCEL}, true, IDCANCEL},
      {form::kTemplate, form::kNameEdit, Qt::Key_Escape, {IDCANCEL}, true, IDCANCEL},
      // no default button: IDOK
      {window::kTemplate, window::kFirstPathEdit, Qt::Key_Return, {IDOK}, true, IDOK},
      // "+" clicks itself
      {window::kTemplate, window::kAddButton, Qt::Key_Return, {window::kAddButton}, false, 0},
      {window::kTemplate, window::kFirstPathEdit, Qt::Key_Escape, {IDCANCEL}, true, IDCANCEL},
      {window::kTemplate, window::kFirstPathEdit, Qt::Key_A, {}, false, 0},
  };
  for (const KeyCase& c : cases) {
    RecordingDialog dlg(c.templateId);
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.activateWindow();
    dlg.GetDlgItem(c.focusId)->setFocus();
    QTest::keyClick(dlg.GetDlgItem(c.focusId), c.key);
    EXPECT_EQ(dlg.m_commands, c.commands) << c.templateId << "/" << c.focusId;
    EXPECT_EQ(dlg.IsEnded(), c.ended) << c.templateId << "/" << c.focusId;
    EXPECT_EQ(dlg.EndResult(), c.result) << c.templateId << "/" << c.focusId;
  }
}

TEST(DialogKeys, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
  RecordingDialog dlg(form::kTemplate);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  dlg.EnableDlgItem(1, false);
  QTest::keyClick(dlg.GetDlgItem(form::kNameEdit), Qt::Key_Return);
  EXPECT_TRUE(dlg.m_commands.empty());
  EXPECT_FALSE(dlg.IsEnded());
}

TEST(DialogKeys, AChildPageTakesItsOwnKeys) {
  RecordingDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  RecordingDialog page(child::kTemplate);
  ASSERT_TRUE(page.Create(&main));
  main.show();
  page.show();
  QTest::keyClick(page.GetDlgItem(child::kList), Qt::Key_Return);
  QTest::keyClick(page.GetDlgItem(child::kList), Qt::Key_Escape);
  EXPECT_EQ(page.m_commands, (std::vector<int>{1, 2}));  // Next, then Exit
  EXPECT_TRUE(main.m_commands.empty());
  EXPECT_FALSE(main.IsEnded());
}

TEST(DialogKeys, TheCloseBoxGoesThroughTheCloseHandler) {
  RecordingDialog dlg(form::kTemplate);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  dlg.close();
  EXPECT_EQ(dlg.m_closes, 1);
  EXPECT_EQ(dlg.m_commands, std::vector<int>{IDCANCEL});
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_TRUE(dlg.isHidden());
}

// Ends itself once the modal loop runs, noting what the owner looked like meanwhile.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog(QWidget* owner, int result) : CDialog(form::kTemplate, owner), m_result(result) {}
  bool m_ownerEnabledWhileRunning = true;
  bool m_selfEnabledWhileRunning = false;
  bool m_visibleWhileRunning = false;

 protected:
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    QTimer::singleShot(20, this, [this] {
      m_ownerEnabledWhileRunning = m_ownerProbe->isEnabled();
      m_selfEnabledWhileRunning = isEnabled() && GetDlgItem(form::kNameEdit)->isEnabled();
      m_visibleWhileRunning = isVisible();
      EndDialog(m_result);
    });
    return true;
  }

 public:
  QWidget* m_ownerProbe = nullptr;

 private:
  int m_result;
};

TEST(DialogKeys, ModalRunDisablesTheNamedOwnerOrTheMainWindow) {
  CDialog owner(window::kTemplate);
  ASSERT_TRUE(owner.Create());
  owner.show();
  {
    ProbeDialog probe(&owner, IDOK);
    probe.m_ownerProbe = &owner;
    EXPECT_EQ(probe.DoModal(), IDOK);
    EXPECT_FALSE(probe.m_ownerEnabledWhileRunning);
    EXPECT_TRUE(probe.m_selfEnabledWhileRunning);
    EXPECT_TRUE(probe.m_visibleWhileRunning);
    EXPECT_TRUE(owner.isEnabled());
  }
  {
    // No owner named: the main window is disabled.
    platform::ui::SetMainWindow(&owner);
    ProbeDialog probe(nullptr, IDCANCEL);
    probe.m_ownerProbe = &owner;
    EXPECT_EQ(probe.DoModal(), IDCANCEL);
    EXPECT_FALSE(probe.m_ownerEnabledWhileRunning);
    EXPECT_TRUE(owner.isEnabled());
    platform::ui::SetMainWindow(nullptr);
  }
}

TEST(DialogKeys, ModalRunEndsOnTheCloseBox) {
  CDialog owner(window::kTemplate);
  ASSERT_TRUE(owner.Create());
  CDialog dlg(form::kTemplate, &owner);
  QTimer::singleShot(20, &dlg, [&] { dlg.close(); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
