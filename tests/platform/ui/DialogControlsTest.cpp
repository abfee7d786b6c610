// SPDX-License-Identifier: MIT
// Controls found by identifier, their kinds and states from the template,
// item text and numbers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "tests/platform/ui/SyntheticTemplates.h"

using namespace platform::ui;
using namespace testui;

namespace {

bool IsKind(const QWidget* w, ControlKind kind) {
  switch (kind) {
    case ControlKind::Static:
    case ControlKind::Icon: return qobject_cast<const QLabel*>(w) != nullptr;
    case ControlKind::Edit: return qobject_cast<const QLineEdit*>(w) != nullptr;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: return qobject_cast<const QPushButton*>(w) != nullptr;
    case ControlKind::ListView: return qobject_cast<const QTreeWidget*>(w) != nullptr;
    case ControlKind::ProgressBar: return qobject_cast<const QProgressBar*>(w) != nullptr;
  }
  return false;
}

bool HasText(ControlKind kind) {
  return kind == ControlKind::Static || kind == ControlKind::Edit ||
         kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

// Every control of every template, read from the template table itself: the widget that
// stands for it has its kind, text, visibility and state.
TEST(DialogControls, FoundByIdentifierWithTemplateKindTextAndState) {
  int templates = 0;
  for (int templateId = 1; templateId < 1000; ++templateId) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (t == nullptr) continue;
    ++templates;
    CDialog dlg(templateId);
    ASSERT_TRUE(dlg.Create()) << templateId;
    for (int i = 0; i < t->controlCount; ++i) {
      const ControlTemplate& c = t->controls[i];
      if (c.id == kNoControlId) continue;
      const std::string where = std::to_string(templateId) + "/" + std::to_string(c.id);
      QWidget* w = dlg.GetDlgItem(c.id);
      ASSERT_NE(w, nullptr) << where;
      EXPECT_EQ(w->objectName(), QString::number(c.id)) << where;
      EXPECT_TRUE(IsKind(w, c.kind)) << where;
      if (HasText(c.kind)) {
        EXPECT_EQ(dlg.GetDlgItemText(c.id), QString::fromUtf8(c.text)) << where;
      }
      EXPECT_EQ(!w->isHidden(), (c.style & CsVisible) != 0) << where;
      EXPECT_EQ(dlg.IsDlgItemEnabled(c.id), (c.style & CsDisabled) == 0) << where;
    }
  }
  EXPECT_GT(templates, 0) << "no template was found";
}

TEST(DialogControls, LoginPasswordIsMaskedAndPathEditsAreReadOnly) {
  CDialog login(form::kTemplate);
  ASSERT_TRUE(login.Create());
  EXPECT_EQ(login.Item<QLineEdit>(form::kSecretEdit)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login.Item<QLineEdit>(form::kNameEdit)->echoMode(), QLineEdit::Normal);
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  for (int id : {window::kFirstPathEdit, window::kLastPathEdit})
    EXPECT_TRUE(main.Item<QLineEdit>(id)->isReadOnly()) << id;
  EXPECT_FALSE(main.Item<QLineEdit>(window::kHiddenEdit)->isReadOnly());
}

TEST(DialogControls, UnknownIdentifiersAndLabelsAreNotFound) {
  CDialog dlg(form::kTemplate);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.GetDlgItem(window::kHiddenEdit), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(kNoControlId), nullptr);
  EXPECT_EQ(dlg.GetDlgItemText(4242), QString());
  dlg.SetDlgItemText(4242, QStringLiteral("nowhere"));  // no control, no effect, no crash
  bool translated = true;
  EXPECT_EQ(dlg.GetDlgItemInt(4242, &translated), 0);
  EXPECT_FALSE(translated);
}

TEST(DialogControls, ParentAndChildPageKeepTheirOwnIdentifiers) {
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  CDialog page(child::kTemplate);
  ASSERT_TRUE(page.Create(&main));
  // Both templates use the same two numbers for different controls.
  static_assert(child::kRescanButton == window::kSendButton && child::kList == window::kSecondAdd);
  EXPECT_EQ(main.GetDlgItemText(window::kSendButton), QStringLiteral("\u25B3"));
  EXPECT_EQ(page.GetDlgItemText(child::kRescanButton), QStringLiteral("Rescan"));
  EXPECT_NE(main.GetDlgItem(window::kSecondAdd), page.GetDlgItem(child::kList));
  EXPECT_TRUE(page.Item<QTreeWidget>(child::kList) != nullptr);
  EXPECT_TRUE(main.Item<QPushButton>(window::kSecondAdd) != nullptr);
}

struct IntCase {
  const char* text;
  bool isSigned;
  int32_t value;
  bool translated;
};

TEST(DialogControls, GetDlgItemIntReadsTheWholeTextAsADecimalNumber) {
  const IntCase cases[] = {
      {"8080", true, 8080, true},
      {" 42 ", true, 42, true},
      {"-5", true, -5, true},
      {"-5", false, 0, false},
      {"12ab", true, 0, false},
      {"", true, 0, false},
      {"-", true, 0, false},
      {"+7", true, 0, false},
      {"2147483647", true, 2147483647, true},
      {"2147483648", true, 0, false},
      {"-2147483648", true, INT32_MIN, true},
      {"4294967295", false, -1, true},
      {"4294967296", false, 0, false},
      {"99999999999999999999", true, 0, false},
  };
  CDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  for (const IntCase& c : cases) {
    dlg.SetDlgItemText(window::kNumberEdit, QString::fromUtf8(c.text));
    bool translated = !c.translated;
    EXPECT_EQ(dlg.GetDlgItemInt(window::kNumberEdit, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
}

TEST(DialogControls, SetDlgItemIntWritesDecimalText) {
  CDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  dlg.SetDlgItemInt(window::kNumberEdit, 8080);
  EXPECT_EQ(dlg.GetDlgItemText(window::kNumberEdit), QStringLiteral("8080"));
  dlg.SetDlgItemInt(window::kNumberEdit, -7);
  EXPECT_EQ(dlg.GetDlgItemText(window::kNumberEdit), QStringLiteral("-7"));
  dlg.SetDlgItemInt(window::kNumberEdit, -1, false);
  EXPECT_EQ(dlg.GetDlgItemText(window::kNumberEdit), QStringLiteral("4294967295"));
}

TEST(DialogControls, ShowAndEnableChangeOnlyTheirOwnState) {
  CDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  dlg.ShowDlgItem(window::kHiddenButton, true);
  EXPECT_FALSE(dlg.GetDlgItem(window::kHiddenButton)->isHidden());
  EXPECT_TRUE(dlg.IsDlgItemEnabled(window::kHiddenButton));
  dlg.EnableDlgItem(window::kFirstPlay, true);
  EXPECT_TRUE(dlg.IsDlgItemEnabled(window::kFirstPlay));
  EXPECT_FALSE(dlg.IsDlgItemEnabled(window::kSecondPlay));
  dlg.ShowDlgItem(window::kFirstPlay, false);
  EXPECT_TRUE(dlg.GetDlgItem(window::kFirstPlay)->isHidden());
  EXPECT_TRUE(dlg.IsDlgItemEnabled(window::kFirstPlay));
  EXPECT_EQ(dlg.GetDlgItemText(window::kFirstPlay), QStringLiteral("Play"));
}

TEST(DialogControls, TabOrderFollowsTheTemplate) {
  CDialog login(form::kTemplate);
  ASSERT_TRUE(login.Create());
  EXPECT_EQ(login.GetDlgItem(form::kNameEdit)->nextInFocusChain(),
            login.GetDlgItem(form::kSecretEdit));
  QWidget* w = login.GetDlgItem(form::kSecretEdit)->nextInFocusChain();
  EXPECT_EQ(w, login.GetDlgItem(IDOK));
  EXPECT_EQ(w->nextInFocusChain(), login.GetDlgItem(IDCANCEL));
}

TEST(DialogControls, MissingTemplateBuildsNothing) {
  CDialog dlg(4711);
  EXPECT_FALSE(dlg.Create());
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.IsBuilt());
}

}  // namespace
