// The program's dialog templates, in dialog units and in tab order.
#include <iterator>

#include "platform/ui/DialogTemplate.h"
#include "res/ResourceIds.h"

namespace platform::ui {
namespace {

constexpr uint32_t kShown = CsVisible;
constexpr uint32_t kButton = CsVisible | CsTabStop;
constexpr uint32_t kButtonOff = CsVisible | CsTabStop | CsDisabled;
constexpr uint32_t kPathEdit = CsVisible | CsBorder | CsReadOnly | CsTabStop | CsAutoHScroll;
constexpr uint32_t kHiddenEdit = CsBorder | CsTabStop | CsAutoHScroll;

// 100: the about box.
constexpr ControlTemplate kAbout[] = {
    {kNoControlId, ControlKind::Icon, "", 11, 17, 20, 20, kShown},
    {kNoControlId, ControlKind::Static, "Sonvelle Version 1.0", 40, 10, 119, 8, kShown | CsNoPrefix},
    {1, ControlKind::DefPushButton, "OK", 178, 7, 50, 16, kButton},
};

// 102: the main window. Play buttons run 1023, 1025, 1024, 1026, 1027 in slot order.
constexpr ControlTemplate kMain[] = {
    {1013, ControlKind::PushButton, "+", 251, 23, 22, 14, kButton},
    {1014, ControlKind::PushButton, "\u25B3", 276, 23, 22, 14, kButtonOff},
    {1023, ControlKind::PushButton, "Play", 302, 23, 22, 14, kButtonOff},
    {1015, ControlKind::PushButton, "+", 251, 41, 22, 14, kButton},
    {1016, ControlKind::PushButton, "\u25B3", 276, 41, 22, 14, kButtonOff},
    {1025, ControlKind::PushButton, "Play", 302, 41, 22, 14, kButtonOff},
    {1017, ControlKind::PushButton, "+", 251, 58, 22, 14, kButton},
    {1018, ControlKind::PushButton, "\u25B3", 276, 58, 22, 14, kButtonOff},
    {1024, ControlKind::PushButton, "Play", 302, 58, 22, 14, kButtonOff},
    {1019, ControlKind::PushButton, "+", 251, 75, 22, 14, kButton},
    {1020, ControlKind::PushButton, "\u25B3", 276, 75, 22, 14, kButtonOff},
    {1026, ControlKind::PushButton, "Play", 302, 75, 22, 14, kButtonOff},
    {1021, ControlKind::PushButton, "+", 251, 93, 22, 14, kButton},
    {1022, ControlKind::PushButton, "\u25B3", 276, 93, 22, 14, kButtonOff},
    {1027, ControlKind::PushButton, "Play", 302, 93, 22, 14, kButtonOff},
    {1, ControlKind::PushButton, "OK", 152, 112, 50, 14, CsTabStop},
    {1028, ControlKind::PushButton, "Back", 218, 114, 50, 14, kButton},
    {1008, ControlKind::Edit, "", 30, 23, 219, 14, kPathEdit},
    {1009, ControlKind::Edit, "", 30, 40, 219, 14, kPathEdit},
    {1010, ControlKind::Edit, "", 30, 58, 219, 14, kPathEdit},
    {1011, ControlKind::Edit, "", 30, 74, 219, 14, kPathEdit},
    {1012, ControlKind::Edit, "", 30, 93, 219, 14, kPathEdit},
    {1002, ControlKind::Edit, "", 90, 82, 50, 14, kHiddenEdit},
    {1007, ControlKind::Edit, "", 171, 87, 50, 14, kHiddenEdit},
    {kNoControlId, ControlKind::Static, "01", 14, 26, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "02", 14, 43, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "03", 14, 61, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "04", 14, 78, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "05", 14, 98, 16, 10, kShown},
    {kNoControlId, ControlKind::Static,
     "Note: Currently only mp3 format audio files less than 10MB in size are supported.", 47, 9,
     237, 8, kShown},
    {1032, ControlKind::PushButton, "Upload", 274, 114, 50, 14, CsTabStop},
};

// 129: the upload progress dialog. The bar and the count line are ours,
// below and above the wait text.
constexpr ControlTemplate kUpload[] = {
    {1030, ControlKind::Static, "File uploading, please wait...", 49, 27, 108, 8, kShown},
    {res::kUploadCountText, ControlKind::Static, "", 49, 12, 108, 8, kShown | CsNoPrefix},
    {res::kUploadProgressBar, ControlKind::ProgressBar, "", 18, 42, 150, 8, kShown},
};

// 130: the search page, a child over the main window's client area.
constexpr ControlTemplate kSearch[] = {
    {1, ControlKind::DefPushButton, "Next", 274, 112, 50, 14, kButton},
    {1014, ControlKind::PushButton, "Rescan", 218, 112, 50, 14, kButton},
    {2, ControlKind::PushButton, "Exit", 7, 112, 50, 14, kButton},
    {1015, ControlKind::ListView, "", 7, 7, 317, 100, kShown | CsReportView | CsBorder | CsTabStop},
};

// 131: the login dialog.
constexpr ControlTemplate kLogin[] = {
    {1000, ControlKind::Edit, "", 60, 18, 108, 14, kShown | CsBorder | CsTabStop | CsAutoHScroll},
    {1001, ControlKind::Edit, "", 60, 36, 108, 14,
     kShown | CsBorder | CsTabStop | CsAutoHScroll | CsPassword},
    {1, ControlKind::DefPushButton, "OK", 102, 72, 50, 14, kButton},
    {2, ControlKind::PushButton, "Cancel", 35, 72, 50, 14, kButton},
    {kNoControlId, ControlKind::Static, "Username", 21, 21, 33, 8, kShown},
    {kNoControlId, ControlKind::Static, "Password", 21, 40, 31, 8, kShown},
};

// 132: the search targets, addresses and ranges every search also probes by unicast.
constexpr ControlTemplate kTargets[] = {
    {res::kTargetsList, ControlKind::ListView, "", 7, 7, 150, 90,
     kShown | CsReportView | CsBorder | CsTabStop | CsSingleSel},
    {res::kTargetsEdit, ControlKind::Edit, "", 7, 102, 150, 14, kShown | CsBorder | CsTabStop | CsAutoHScroll},
    {res::kTargetsAdd, ControlKind::PushButton, "Add", 164, 102, 50, 14, kButton},
    {res::kTargetsRemove, ControlKind::PushButton, "Remove", 164, 7, 50, 14, kButton},
    {1, ControlKind::DefPushButton, "OK", 108, 124, 50, 14, kButton},
    {2, ControlKind::PushButton, "Cancel", 164, 124, 50, 14, kButton},
};

constexpr const char* kDialogFont = "Microsoft Sans Serif";

constexpr DialogTemplate kTemplates[] = {
    {100, "About Sonvelle", 0, 0, 235, 55, "MS Shell Dlg", 8, DsCaption | DsSysMenu | DsModalFrame,
     kAbout, int(std::size(kAbout))},
    {102, "Sonvelle", 0, 0, 331, 133, kDialogFont, 10,
     DsCaption | DsSysMenu | DsMinimizeBox | DsModalFrame | DsVisible | DsAppWindow, kMain,
     int(std::size(kMain))},
    {129, "", 0, 0, 186, 61, kDialogFont, 10, DsModalFrame, kUpload, int(std::size(kUpload))},
    {130, "", 0, 0, 331, 133, kDialogFont, 10, DsChild, kSearch, int(std::size(kSearch))},
    {131, "Login", 0, 0, 186, 93, kDialogFont, 10, DsCaption | DsSysMenu | DsModalFrame, kLogin,
     int(std::size(kLogin))},
    {res::kTargetsTemplate, "Search targets", 0, 0, 221, 145, kDialogFont, 10,
     DsCaption | DsSysMenu | DsModalFrame, kTargets, int(std::size(kTargets))},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : kTemplates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace platform::ui
