// SPDX-License-Identifier: MIT
#include "tests/platform/ui/SyntheticTemplates.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/ui/WindowMessages.h"

namespace testui {
namespace {

using namespace platform::ui;

// Defines five small dialog templates as constant tables and hands them to the dialog layer before
// the first test. Each control row gives id, kind, text, x, y, width, height and style, with
// places in dialog units, and the template rows at the end join these arrays to a size, a font and
// a frame style. Registration happens through a global test environment, so linking this file into
// the test binary is enough.
constexpr uint32_t kShown = CsVisible;
constexpr uint32_t kButton = CsVisible | CsTabStop;
constexpr uint32_t kButtonOff = CsVisible | CsTabStop | CsDisabled;
constexpr uint32_t kPathEdit = CsVisible | CsBorder | CsReadOnly | CsTabStop | CsAutoHScroll;
// Leaves out CsVisible, which is what hides the two edits that use it.
constexpr uint32_t kHidden = CsBorder | CsTabStop | CsAutoHScroll;
constexpr const char* kFont = "Microsoft Sans Serif";

constexpr ControlTemplate kForm[] = {
    {form::kNameEdit, ControlKind::Edit, "", 60, 18, 108, 14, kShown | CsBorder | CsTabStop},
    {form::kSecretEdit, ControlKind::Edit, "", 60, 36, 108, 14,
     kShown | CsBorder | CsTabStop | CsPassword},
    {IDOK, ControlKind::DefPushButton, "OK", 102, 72, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 35, 72, 50, 14, kButton},
    {kNoControlId, ControlKind::Static, "Name", 21, 21, 33, 8, kShown},
};

// OK is a plain push button without CsVisible, so the window has a hidden OK and no default
// button. Tests in the dialog unit file check pixel places worked out from these numbers, so
// moving a control means changing them there too.
constexpr ControlTemplate kWindow[] = {
    {window::kAddButton, ControlKind::PushButton, "+", 251, 23, 22, 14, kButton},
    {window::kSendButton, ControlKind::PushButton, "\u25B3", 276, 23, 22, 14, kButtonOff},
    {window::kSecondAdd, ControlKind::PushButton, "+", 251, 41, 22, 14, kButton},
    {window::kFirstPlay, ControlKind::PushButton, "Play", 302, 58, 22, 14, kButtonOff},
    {window::kSecondPlay, ControlKind::PushButton, "Play", 302, 41, 22, 14, kButtonOff},
    {IDOK, ControlKind::PushButton, "OK", 152, 112, 50, 14, CsTabStop},
    {window::kBackButton, ControlKind::PushButton, "Back", 218, 114, 50, 14, kButton},
    {window::kFirstPathEdit, ControlKind::Edit, "", 30, 23, 219, 14, kPathEdit},
    {window::kLastPathEdit, ControlKind::Edit, "", 30, 93, 219, 14, kPathEdit},
    {window::kHiddenEdit, ControlKind::Edit, "", 90, 82, 50, 14, kHidden},
    {window::kNumberEdit, ControlKind::Edit, "", 171, 87, 50, 14, kHidden},
    {kNoControlId, ControlKind::Static, "01", 14, 26, 16, 10, kShown},
    {window::kHiddenButton, ControlKind::PushButton, "Upload", 274, 114, 50, 14, CsTabStop},
};

// The Rescan button and the list have the ids of the window's send button and second add button,
// so a lookup by number must stay within the right dialog.
constexpr ControlTemplate kPage[] = {
    {IDOK, ControlKind::DefPushButton, "Next", 274, 112, 50, 14, kButton},
    {child::kRescanButton, ControlKind::PushButton, "Rescan", 218, 112, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "Exit", 7, 112, 50, 14, kButton},
    {child::kList, ControlKind::ListView, "", 7, 7, 317, 100,
     kShown | CsReportView | CsBorder | CsTabStop},
};

constexpr ControlTemplate kProgress[] = {
    {progress::kWaitText, ControlKind::Static, "Working, please wait...", 49, 27, 108, 8, kShown},
    {progress::kBar, ControlKind::ProgressBar, "", 18, 42, 150, 8, kShown},
};

constexpr ControlTemplate kBox[] = {
    {kNoControlId, ControlKind::Icon, "", 11, 17, 20, 20, kShown},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 16, kButton},
};

// Control counts come from std::size, so a row added to an array above is picked up here. The
// child page has the window's 331 x 133 units.
constexpr DialogTemplate kTemplates[] = {
    {form::kTemplate, "Form", 0, 0, 186, 93, kFont, 10, DsCaption | DsSysMenu | DsModalFrame, kForm,
     int(std::size(kForm))},
    {window::kTemplate, "Window", 0, 0, 331, 133, kFont, 10,
     DsCaption | DsSysMenu | DsMinimizeBox | DsModalFrame | DsVisible | DsAppWindow, kWindow,
     int(std::size(kWindow))},
    {child::kTemplate, "", 0, 0, 331, 133, kFont, 10, DsChild, kPage, int(std::size(kPage))},
    {progress::kTemplate, "", 0, 0, 186, 61, kFont, 10, DsModalFrame, kProgress,
     int(std::size(kProgress))},
    {box::kTemplate, "Box", 0, 0, 235, 55, "MS Shell Dlg", 8, DsCaption | DsSysMenu | DsModalFrame,
     kBox, int(std::size(kBox))},
};

// SetUp runs once main has started the tests, not during static initialization, so the tables are
// handed over when the program is fully set up.
class SyntheticTemplates : public ::testing::Environment {
 public:
  void SetUp() override { SetDialogTemplates(kTemplates); }
};

// The pointer is never read; its initializer is there for the registration it performs. GoogleTest
// takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SyntheticTemplates);

}  // namespace

}  // namespace testui
