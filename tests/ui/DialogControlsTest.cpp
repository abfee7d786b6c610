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

using namespace platform::ui;

namespace {

// Builds dialogs from numbered templates and checks the resulting widgets: their Qt class, text,
// state, numeric content and focus order. IsKind and HasText serve the sweep over the template
// table, which takes its expectations from the table itself. The other tests pin chosen
// identifiers in templates 102, 130 and 131. A dialog is constructed first and then built by
// Create, so control lookups come after that call.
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
  // The switch has no default label, so a compiler that checks enum switches can point out a newly
  // added kind. A value outside the cases counts as a mismatch.
  return false;
}

// Limits the text comparison to these four kinds. Icon is left out although it is a QLabel just
// like Static.
bool HasText(ControlKind kind) {
  return kind == ControlKind::Static || kind == ControlKind::Edit || kind == ControlKind::PushButton ||
         kind == ControlKind::DefPushButton;
}

// Every control of every template, read from the template table itself: the widget that
// stands for it has its kind, text, visibility and state.
TEST(DialogControls, FoundByIdentifierWithTemplateKindTextAndState) {
  int templates = 0;
  // Probes each number from 1 to 999 and skips the gaps; a template numbered 1000 or higher needs
  // a larger bound to be covered.
  for (int templateId = 1; templateId < 1000; ++templateId) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (t == nullptr) continue;
    ++templates;
    CDialog dlg(templateId);
    ASSERT_TRUE(dlg.Create()) << templateId;
    for (int i = 0; i < t->controlCount; ++i) {
      const ControlTemplate& c = t->controls[i];
      // Controls that share this placeholder cannot be looked up: GetDlgItem gives null for it.
      if (c.id == kNoControlId) continue;
      const std::string where = std::to_string(templateId) + "/" + std::to_string(c.id);
      QWidget* w = dlg.GetDlgItem(c.id);
      ASSERT_NE(w, nullptr) << where;
      EXPECT_EQ(w->objectName(), QString::number(c.id)) << where;
      EXPECT_TRUE(IsKind(w, c.kind)) << where;
      if (HasText(c.kind)) {
        EXPECT_EQ(dlg.GetDlgItemText(c.id), QString::fromUtf8(c.text)) << where;
      }
      // isHidden reports the control's own state, whereas isVisible would also need every ancestor
      // to be on screen.
      EXPECT_EQ(!w->isHidden(), (c.style & CsVisible) != 0) << where;
      EXPECT_EQ(dlg.IsDlgItemEnabled(c.id), (c.style & CsDisabled) == 0) << where;
    }
  }
  // Without this check the test would pass with nothing compared if the table lookup found no
  // template.
  EXPECT_GT(templates, 0) << "no template was found";
}

TEST(DialogControls, LoginPasswordIsMaskedAndPathEditsAreReadOnly) {
  CDialog login(131);
  ASSERT_TRUE(login.Create());
  EXPECT_EQ(login.Item<QLineEdit>(1001)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login.Item<QLineEdit>(1000)->echoMode(), QLineEdit::Normal);
  CDialog main(102);
  ASSERT_TRUE(main.Create());
  for (int id = 1008; id <= 1012; ++id) EXPECT_TRUE(main.Item<QLineEdit>(id)->isReadOnly()) << id;
  // The counterpart to the loop: an edit outside 1008 to 1012 stays writable, so read-only is not
  // applied to every edit.
  EXPECT_FALSE(main.Item<QLineEdit>(1002)->isReadOnly());
}

TEST(DialogControls, UnknownIdentifiersAndLabelsAreNotFound) {
  CDialog dlg(131);
  ASSERT_TRUE(dlg.Create());
  // Template 102 has a control 1002 but 131 has none, so the identifier is only valid together
  // with its dialog.
  EXPECT_EQ(dlg.GetDlgItem(1002), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(kNoControlId), nullptr);
  EXPECT_EQ(dlg.GetDlgItemText(4242), QString());
  dlg.SetDlgItemText(4242, QStringLiteral("nowhere"));  // no control, no effect, no crash
  // Starts as true so that the false expected below must have been written by the call.
  bool translated = true;
  EXPECT_EQ(dlg.GetDlgItemInt(4242, &translated), 0);
  EXPECT_FALSE(translated);
}

TEST(DialogControls, ParentAndChildPageKeepTheirOwnIdentifiers) {
  CDialog main(102);
  ASSERT_TRUE(main.Create());
  // Declared after main and so destroyed before it. A QWidget deletes the children it still has,
  // which must not happen to an object on the stack.
  CDialog page(130);
  ASSERT_TRUE(page.Create(&main));
  // Both templates use 1014 and 1015 for different controls.
  EXPECT_EQ(main.GetDlgItemText(1014), QStringLiteral("\u25B3"));
  EXPECT_EQ(page.GetDlgItemText(1014), QStringLiteral("Rescan"));
  // A lookup from main must not stray into the child page: 1015 is a button in main and a tree in
  // the page.
  EXPECT_NE(main.GetDlgItem(1015), page.GetDlgItem(1015));
  EXPECT_TRUE(page.Item<QTreeWidget>(1015) != nullptr);
  EXPECT_TRUE(main.Item<QPushButton>(1015) != nullptr);
}

// One text with the value and success flag expected for it; isSigned selects the signed or
// unsigned 32-bit range.
struct IntCase {
  const char* text;
  bool isSigned;
  int32_t value;
  bool translated;
};

// Surrounding spaces are accepted, but a leading plus, trailing letters or a lone minus make the
// whole text fail with 0 and false. The unsigned maximum 4294967295 fits in 32 bits and comes back
// as -1 through the signed return type, while 4294967296 is out of range.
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
  CDialog dlg(102);
  ASSERT_TRUE(dlg.Create());
  for (const IntCase& c : cases) {
    dlg.SetDlgItemText(1007, QString::fromUtf8(c.text));
    // Seeded with the opposite of the expected flag, so a call that leaves it untouched fails the
    // case.
    bool translated = !c.translated;
    EXPECT_EQ(dlg.GetDlgItemInt(1007, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
}

TEST(DialogControls, SetDlgItemIntWritesDecimalText) {
  CDialog dlg(102);
  ASSERT_TRUE(dlg.Create());
  dlg.SetDlgItemInt(1007, 8080);
  EXPECT_EQ(dlg.GetDlgItemText(1007), QStringLiteral("8080"));
  dlg.SetDlgItemInt(1007, -7);
  EXPECT_EQ(dlg.GetDlgItemText(1007), QStringLiteral("-7"));
  // With the signed argument false, the 32 bits of -1 are written as an unsigned number, the
  // inverse of reading 4294967295 back as -1.
  dlg.SetDlgItemInt(1007, -1, false);
  EXPECT_EQ(dlg.GetDlgItemText(1007), QStringLiteral("4294967295"));
}

TEST(DialogControls, ShowAndEnableChangeOnlyTheirOwnState) {
  CDialog dlg(102);
  ASSERT_TRUE(dlg.Create());
  dlg.ShowDlgItem(1032, true);
  EXPECT_FALSE(dlg.GetDlgItem(1032)->isHidden());
  EXPECT_TRUE(dlg.IsDlgItemEnabled(1032));
  dlg.EnableDlgItem(1024, true);
  EXPECT_TRUE(dlg.IsDlgItemEnabled(1024));
  // Enabling 1024 must leave its neighbour disabled.
  EXPECT_FALSE(dlg.IsDlgItemEnabled(1025));
  dlg.ShowDlgItem(1024, false);
  EXPECT_TRUE(dlg.GetDlgItem(1024)->isHidden());
  // Hiding a control keeps its enabled flag and text, so showing it again needs no other call.
  EXPECT_TRUE(dlg.IsDlgItemEnabled(1024));
  EXPECT_EQ(dlg.GetDlgItemText(1024), QStringLiteral("Play"));
}

TEST(DialogControls, TabOrderFollowsTheTemplate) {
  CDialog login(131);
  ASSERT_TRUE(login.Create());
  // The expected chain is 1000, 1001, 1, 2: the two edits first, then the controls with the lowest
  // identifiers.
  EXPECT_EQ(login.GetDlgItem(1000)->nextInFocusChain(), login.GetDlgItem(1001));
  QWidget* w = login.GetDlgItem(1001)->nextInFocusChain();
  EXPECT_EQ(w, login.GetDlgItem(1));
  EXPECT_EQ(w->nextInFocusChain(), login.GetDlgItem(2));
}

TEST(DialogControls, MissingTemplateBuildsNothing) {
  CDialog dlg(4711);
  EXPECT_FALSE(dlg.Create());
  // DoModal reports -1 when there is no template to build from, a value distinct from the
  // identifiers 1 and 2 seen above.
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.IsBuilt());
}

}  // namespace
