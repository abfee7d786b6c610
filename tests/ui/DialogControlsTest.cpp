// Controls found by identifier, their kinds and states from the template,
// item text and numbers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/ui/Dialog.h"
#include "tests/ui/SyntheticTemplates.h"

using namespace platform::ui;
using namespace testui;

namespace {

enum class Kind { Edit, Button, List, Label, Bar };

bool IsKind(QWidget* w, Kind kind) {
  switch (kind) {
    case Kind::Edit: return qobject_cast<QLineEdit*>(w) != nullptr;
    case Kind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    case Kind::List: return qobject_cast<QTreeWidget*>(w) != nullptr;
    case Kind::Label: return qobject_cast<QLabel*>(w) != nullptr;
    case Kind::Bar: return qobject_cast<QProgressBar*>(w) != nullptr;
  }
  return false;
}

struct ControlCase {
  int templateId;
  int id;
  Kind kind;
  const char* text;
  bool shown;
  bool enabled;
};

TEST(DialogControls, FoundByIdentifierWithTemplateKindTextAndState) {
  const ControlCase cases[] = {
      {form::kTemplate, form::kNameEdit, Kind::Edit, "", true, true},
      {form::kTemplate, form::kSecretEdit, Kind::Edit, "", true, true},
      {form::kTemplate, IDOK, Kind::Button, "OK", true, true},
      {form::kTemplate, IDCANCEL, Kind::Button, "Cancel", true, true},
      {child::kTemplate, IDOK, Kind::Button, "Next", true, true},
      {child::kTemplate, child::kRescanButton, Kind::Button, "Rescan", true, true},
      {child::kTemplate, IDCANCEL, Kind::Button, "Exit", true, true},
      {child::kTemplate, child::kList, Kind::List, "", true, true},
      {window::kTemplate, window::kAddButton, Kind::Button, "+", true, true},
      {window::kTemplate, window::kSendButton, Kind::Button, "\u25B3", true, false},
      {window::kTemplate, window::kSecondPlay, Kind::Button, "Play", true, false},
      {window::kTemplate, IDOK, Kind::Button, "OK", false, true},
      {window::kTemplate, window::kHiddenButton, Kind::Button, "Upload", false, true},
      {window::kTemplate, window::kHiddenEdit, Kind::Edit, "", false, true},
      {progress::kTemplate, progress::kWaitText, Kind::Label, "Working, please wait...", true, true},
      {progress::kTemplate, progress::kBar, Kind::Bar, "", true, true},
      {box::kTemplate, IDOK, Kind::Button, "OK", true, true},
  };
  for (const ControlCase& c : cases) {
    CDialog dlg(c.templateId);
    ASSERT_TRUE(dlg.Create());
    QWidget* w = dlg.GetDlgItem(c.id);
    ASSERT_NE(w, nullptr) << c.templateId << "/" << c.id;
    EXPECT_EQ(w->objectName(), QString::number(c.id));
    EXPECT_TRUE(IsKind(w, c.kind)) << c.templateId << "/" << c.id;
    EXPECT_EQ(dlg.GetDlgItemText(c.id), QString::fromUtf8(c.text)) << c.templateId << "/" << c.id;
    EXPECT_EQ(!w->isHidden(), c.shown) << c.templateId << "/" << c.id;
    EXPECT_EQ(dlg.IsDlgItemEnabled(c.id), c.enabled) << c.templateId << "/" << c.id;
  }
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
  EXPECT_EQ(login.GetDlgItem(form::kNameEdit)->nextInFocusChain(), login.GetDlgItem(form::kSecretEdit));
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
