// SPDX-License-Identifier: MIT
// The program's dialog templates, in dialog units and in tab order.
#include "res/DialogTemplates.h"

#include <iterator>

#include "platform/ui/WindowMessages.h"
#include "res/ResourceIds.h"
#include "res/Version.h"

namespace res {
namespace {

using namespace platform::ui;
using namespace mainwindow;

// Builds the program's dialogs as constant data in two layers. A control array lists one dialog's
// controls as number, kind, text, x, y, width, height and style flags; a row of kTemplates then
// joins that array to the dialog's number, title, size, font and window style, and
// DialogTemplates() hands out the rows. The flag sets here keep like controls alike across
// dialogs, while a control with a mix of its own spells it out in its row. Dialog numbers come
// from ResourceIds.h, so a new dialog needs a number there, a control array here and a row in
// kTemplates.
constexpr uint32_t kShown = CsVisible;
// Starts shown, enabled and reachable with Tab. In kMain, IDOK and kUploadAllButton carry
// CsTabStop alone instead, so they start hidden, at x 152 and x 274; giving them kButton would
// make both start out visible. Back lies between them at x 218 and does have kButton, so it is the
// one button of that bottom row that the template itself shows.
constexpr uint32_t kButton = CsVisible | CsTabStop;
// Starts visible but disabled, so the button does nothing until the dialog's code enables it. The
// two slot panels differ here: in kMain both the upload and the Play button of a row start this
// way, while in kMany only the upload button does and Play can be pressed at once. Cancel differs
// too, disabled at first in kMany but live from the start in kUpload. A row copied from one
// template to another therefore needs its flags checked.
constexpr uint32_t kButtonOff = CsVisible | CsTabStop | CsDisabled;
// A path field can be reached with Tab and scrolled sideways but not typed in, so its text has to
// be set by code. In kMany a slot's controls are numbered base plus 0 to 4: path fields take 1051
// to 1055 and the choose buttons start at 1056, so a sixth row at + 5 would give a path field the
// first choose button's number. The many:: prefix is needed there as well, because the using
// directive for mainwindow makes a bare kPathEdit1 mean 1008, which still compiles.
constexpr uint32_t kPathEdit = CsVisible | CsBorder | CsReadOnly | CsTabStop | CsAutoHScroll;
// Without CsVisible these edits start hidden, and their places in kMain count on it. kIpEdit
// covers x 90 to 140 and y 82 to 96, which lies across the path fields of slot 4 (y 74 to 88) and
// slot 5 (y 93 to 107); kPortEdit, at y 87 to 101, meets the same two. Shown, they would sit on
// top of those fields, so they need new coordinates before they can be made visible.
constexpr uint32_t kHiddenEdit = CsBorder | CsTabStop | CsAutoHScroll;

// 100: the about box.
constexpr ControlTemplate kAbout[] = {
    {kNoControlId, ControlKind::Icon, "", 11, 17, 20, 20, kShown},
    {kNoControlId, ControlKind::Static, "Sonvelle Version 1.0", 40, 10, 119, 8,
     kShown | CsNoPrefix},
    {kNoControlId, ControlKind::Static, SONVELLE_COPYRIGHT, 40, 26, 188, 8, kShown | CsNoPrefix},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 16, kButton},
};

// 102: the main window.
constexpr ControlTemplate kMain[] = {
    {kChooseButton1, ControlKind::PushButton, "+", 251, 23, 22, 14, kButton},
    {kUploadButton1, ControlKind::PushButton, "\u25B3", 276, 23, 22, 14, kButtonOff},
    {kPlayButton1, ControlKind::PushButton, "Play", 302, 23, 22, 14, kButtonOff},
    {kChooseButton2, ControlKind::PushButton, "+", 251, 41, 22, 14, kButton},
    {kUploadButton2, ControlKind::PushButton, "\u25B3", 276, 41, 22, 14, kButtonOff},
    {kPlayButton2, ControlKind::PushButton, "Play", 302, 41, 22, 14, kButtonOff},
    {kChooseButton3, ControlKind::PushButton, "+", 251, 58, 22, 14, kButton},
    {kUploadButton3, ControlKind::PushButton, "\u25B3", 276, 58, 22, 14, kButtonOff},
    {kPlayButton3, ControlKind::PushButton, "Play", 302, 58, 22, 14, kButtonOff},
    {kChooseButton4, ControlKind::PushButton, "+", 251, 75, 22, 14, kButton},
    {kUploadButton4, ControlKind::PushButton, "\u25B3", 276, 75, 22, 14, kButtonOff},
    {kPlayButton4, ControlKind::PushButton, "Play", 302, 75, 22, 14, kButtonOff},
    {kChooseButton5, ControlKind::PushButton, "+", 251, 93, 22, 14, kButton},
    {kUploadButton5, ControlKind::PushButton, "\u25B3", 276, 93, 22, 14, kButtonOff},
    {kPlayButton5, ControlKind::PushButton, "Play", 302, 93, 22, 14, kButtonOff},
    {IDOK, ControlKind::PushButton, "OK", 152, 112, 50, 14, CsTabStop},
    {kBackButton, ControlKind::PushButton, "Back", 218, 114, 50, 14, kButton},
    {kPathEdit1, ControlKind::Edit, "", 30, 23, 219, 14, kPathEdit},
    {kPathEdit2, ControlKind::Edit, "", 30, 40, 219, 14, kPathEdit},
    {kPathEdit3, ControlKind::Edit, "", 30, 58, 219, 14, kPathEdit},
    {kPathEdit4, ControlKind::Edit, "", 30, 74, 219, 14, kPathEdit},
    {kPathEdit5, ControlKind::Edit, "", 30, 93, 219, 14, kPathEdit},
    {kIpEdit, ControlKind::Edit, "", 90, 82, 50, 14, kHiddenEdit},
    {kPortEdit, ControlKind::Edit, "", 171, 87, 50, 14, kHiddenEdit},
    {kNoControlId, ControlKind::Static, "01", 14, 26, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "02", 14, 43, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "03", 14, 61, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "04", 14, 78, 16, 10, kShown},
    {kNoControlId, ControlKind::Static, "05", 14, 98, 16, 10, kShown},
    {kNoControlId, ControlKind::Static,
     "Note: Currently only mp3 format audio files less than 10MB in size are supported.", 47, 9,
     237, 8, kShown},
    {kUploadAllButton, ControlKind::PushButton, "Upload", 274, 114, 50, 14, CsTabStop},
};

// 129: the upload progress dialog. The bar, the count line and Cancel are
// ours, below and above the wait text.
constexpr ControlTemplate kUpload[] = {
    {upload::kWaitText, ControlKind::Static, "File uploading, please wait...", 49, 27, 108, 8,
     kShown},
    {upload::kCountText, ControlKind::Static, "", 49, 12, 108, 8, kShown | CsNoPrefix},
    {upload::kProgressBar, ControlKind::ProgressBar, "", 8, 44, 122, 8, kShown},
    {upload::kCancelButton, ControlKind::PushButton, "Cancel", 134, 41, 46, 14, kButton},
};

// 130: the search page, a child over the main window's client area.
constexpr ControlTemplate kSearch[] = {
    {IDOK, ControlKind::DefPushButton, "Next", 274, 112, 50, 14, kButton},
    {search::kRescanButton, ControlKind::PushButton, "Rescan", 218, 112, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "Exit", 7, 112, 50, 14, kButton},
    {search::kCameraList, ControlKind::ListView, "", 7, 7, 317, 100,
     kShown | CsReportView | CsBorder | CsTabStop},
};

// 133: the page for many cameras, a child over the main window's client area.
constexpr ControlTemplate kMany[] = {
    {many::kCameraTable, ControlKind::ListView, "", 7, 7, 506, 130,
     kShown | CsReportView | CsBorder | CsTabStop | CsSingleSel},
    {many::kPathEdit1 + 0, ControlKind::Edit, "", 24, 142, 370, 14, kPathEdit},
    {many::kChooseButton1 + 0, ControlKind::PushButton, "+", 398, 142, 22, 14, kButton},
    {many::kUploadButton1 + 0, ControlKind::PushButton, "\u25B3", 422, 142, 22, 14, kButtonOff},
    {many::kPlayButton1 + 0, ControlKind::PushButton, "Play", 448, 142, 30, 14, kButton},
    {many::kPathEdit1 + 1, ControlKind::Edit, "", 24, 159, 370, 14, kPathEdit},
    {many::kChooseButton1 + 1, ControlKind::PushButton, "+", 398, 159, 22, 14, kButton},
    {many::kUploadButton1 + 1, ControlKind::PushButton, "\u25B3", 422, 159, 22, 14, kButtonOff},
    {many::kPlayButton1 + 1, ControlKind::PushButton, "Play", 448, 159, 30, 14, kButton},
    {many::kPathEdit1 + 2, ControlKind::Edit, "", 24, 176, 370, 14, kPathEdit},
    {many::kChooseButton1 + 2, ControlKind::PushButton, "+", 398, 176, 22, 14, kButton},
    {many::kUploadButton1 + 2, ControlKind::PushButton, "\u25B3", 422, 176, 22, 14, kButtonOff},
    {many::kPlayButton1 + 2, ControlKind::PushButton, "Play", 448, 176, 30, 14, kButton},
    {many::kPathEdit1 + 3, ControlKind::Edit, "", 24, 193, 370, 14, kPathEdit},
    {many::kChooseButton1 + 3, ControlKind::PushButton, "+", 398, 193, 22, 14, kButton},
    {many::kUploadButton1 + 3, ControlKind::PushButton, "\u25B3", 422, 193, 22, 14, kButtonOff},
    {many::kPlayButton1 + 3, ControlKind::PushButton, "Play", 448, 193, 30, 14, kButton},
    {many::kPathEdit1 + 4, ControlKind::Edit, "", 24, 210, 370, 14, kPathEdit},
    {many::kChooseButton1 + 4, ControlKind::PushButton, "+", 398, 210, 22, 14, kButton},
    {many::kUploadButton1 + 4, ControlKind::PushButton, "\u25B3", 422, 210, 22, 14, kButtonOff},
    {many::kPlayButton1 + 4, ControlKind::PushButton, "Play", 448, 210, 30, 14, kButton},
    {many::kUploadAllButton, ControlKind::PushButton, "Upload", 463, 230, 50, 14, kButtonOff},
    {many::kBackButton, ControlKind::PushButton, "Back", 407, 230, 50, 14, kButton},
    {many::kRetryButton, ControlKind::PushButton, "Retry failed", 7, 230, 60, 14, kButtonOff},
    {many::kExportButton, ControlKind::PushButton, "Export report...", 71, 230, 70, 14, kButton},
    {many::kCancelButton, ControlKind::PushButton, "Cancel", 163, 230, 50, 14, kButtonOff},
    {many::kLoginAgainButton, ControlKind::PushButton, "Log in again", 217, 230, 60, 14,
     kButtonOff},
    {many::kIdentifyButton, ControlKind::PushButton, "Identify", 281, 230, 50, 14, kButtonOff},
    {many::kOffsetEdit, ControlKind::Edit, "0", 335, 230, 20, 14,
     CsVisible | CsBorder | CsTabStop | CsAutoHScroll},
    {many::kSetOffsetButton, ControlKind::PushButton, "Set offset", 357, 230, 46, 14, kButton},
    {kNoControlId, ControlKind::Static, "01", 7, 145, 14, 10, kShown},
    {kNoControlId, ControlKind::Static, "02", 7, 162, 14, 10, kShown},
    {kNoControlId, ControlKind::Static, "03", 7, 179, 14, 10, kShown},
    {kNoControlId, ControlKind::Static, "04", 7, 196, 14, 10, kShown},
    {kNoControlId, ControlKind::Static, "05", 7, 213, 14, 10, kShown},
};

// 131: the login dialog.
constexpr ControlTemplate kLogin[] = {
    {login::kUserNameEdit, ControlKind::Edit, "", 60, 18, 108, 14,
     kShown | CsBorder | CsTabStop | CsAutoHScroll},
    {login::kPasswordEdit, ControlKind::Edit, "", 60, 36, 108, 14,
     kShown | CsBorder | CsTabStop | CsAutoHScroll | CsPassword},
    {IDOK, ControlKind::DefPushButton, "OK", 102, 72, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 35, 72, 50, 14, kButton},
    {kNoControlId, ControlKind::Static, "Username", 21, 21, 33, 8, kShown},
    {kNoControlId, ControlKind::Static, "Password", 21, 40, 31, 8, kShown},
};

// 132: the search targets, addresses and ranges every search also probes by unicast.
constexpr ControlTemplate kTargets[] = {
    {res::kTargetsList, ControlKind::ListView, "", 7, 7, 150, 90,
     kShown | CsReportView | CsBorder | CsTabStop | CsSingleSel},
    {res::kTargetsEdit, ControlKind::Edit, "", 7, 102, 150, 14,
     kShown | CsBorder | CsTabStop | CsAutoHScroll},
    {res::kTargetsAdd, ControlKind::PushButton, "Add", 164, 102, 50, 14, kButton},
    {res::kTargetsRemove, ControlKind::PushButton, "Remove", 164, 7, 50, 14, kButton},
    {1, ControlKind::DefPushButton, "OK", 108, 124, 50, 14, kButton},
    {2, ControlKind::PushButton, "Cancel", 164, 124, 50, 14, kButton},
};

// 140: the schedules, read-only; the table's columns are added by the dialog.
constexpr ControlTemplate kSchedules[] = {
    {schedules::kTable, ControlKind::ListView, "", 7, 7, 466, 138,
     kShown | CsReportView | CsBorder | CsTabStop | CsSingleSel},
    {schedules::kNote, ControlKind::Static, "", 7, 150, 466, 16, kShown | CsNoPrefix},
    {schedules::kRefreshButton, ControlKind::PushButton, "Refresh", 367, 170, 50, 14, kButton},
    {IDCANCEL, ControlKind::DefPushButton, "Close", 423, 170, 50, 14, kButton},
};

// 141: an announcement; the language and slot combo boxes and the chime check box are made
// by the dialog in the gaps left for them (see app/DlgAnnounce.cpp).
constexpr ControlTemplate kAnnounce[] = {
    {announce::kTextLabel, ControlKind::Static, "Text:", 7, 9, 40, 10, kShown},
    {announce::kTextEdit, ControlKind::Edit, "", 50, 7, 203, 14,
     kShown | CsBorder | CsTabStop | CsAutoHScroll},
    {announce::kLanguageLabel, ControlKind::Static, "Voice:", 7, 27, 42, 10, kShown},
    {announce::kSlotLabel, ControlKind::Static, "Slot:", 136, 27, 22, 10, kShown},
    {announce::kOutcomes, ControlKind::ListView, "", 7, 44, 246, 70,
     kShown | CsReportView | CsBorder | CsTabStop | CsSingleSel},
    {announce::kProgress, ControlKind::ProgressBar, "", 7, 119, 246, 10, kShown},
    {announce::kNote, ControlKind::Static, "", 7, 133, 246, 10, kShown | CsNoPrefix},
    {announce::kPlayButton, ControlKind::DefPushButton, "Play now", 147, 148, 50, 14, kButton},
    {IDCANCEL, ControlKind::PushButton, "Close", 203, 148, 50, 14, kButton},
};

// Used at size 10 by each template but the about box, which names its own font at size 8. Dialog
// units follow the font: as Windows defines them, one unit across is a quarter of the average
// character width and one unit down an eighth of the character height, so a button of 50 by 14 is
// 12.5 characters wide and 1.75 high. Changing the font or its size therefore rescales the layout
// of eight dialogs, not just their lettering.
constexpr const char* kDialogFont = "Microsoft Sans Serif";

// Each row names its control array twice, once as the array and once inside std::size, and both
// must be the same one: a mismatch compiles but gives a wrong count. Sizes must leave room for the
// controls: in kMany the table ends at 7 + 506 = 513 of 520 across, and the bottom buttons at 230
// + 14 = 244 of 251 down, a margin of 7 both ways. The search page is a child with the main
// window's own size, 331 by 133, so a change to one has to be made to the other; the page for many
// cameras is larger.
constexpr DialogTemplate kTemplates[] = {
    {kAboutTemplate, "About Sonvelle", 0, 0, 235, 55, "MS Shell Dlg", 8,
     DsCaption | DsSysMenu | DsModalFrame, kAbout, int(std::size(kAbout))},
    {kMainTemplate, "Sonvelle", 0, 0, 331, 133, kDialogFont, 10,
     DsCaption | DsSysMenu | DsMinimizeBox | DsModalFrame | DsVisible | DsAppWindow, kMain,
     int(std::size(kMain))},
    {kUploadTemplate, "", 0, 0, 186, 61, kDialogFont, 10, DsModalFrame, kUpload,
     int(std::size(kUpload))},
    {kSearchTemplate, "", 0, 0, 331, 133, kDialogFont, 10, DsChild, kSearch,
     int(std::size(kSearch))},
    {kManyTemplate, "", 0, 0, 520, 251, kDialogFont, 10, DsChild, kMany, int(std::size(kMany))},
    {kLoginTemplate, "Login", 0, 0, 186, 93, kDialogFont, 10, DsCaption | DsSysMenu | DsModalFrame,
     kLogin, int(std::size(kLogin))},
    {res::kTargetsTemplate, "Search targets", 0, 0, 221, 145, kDialogFont, 10,
     DsCaption | DsSysMenu | DsModalFrame, kTargets, int(std::size(kTargets))},
    {res::kSchedulesTemplate, "Schedules", 0, 0, 480, 191, kDialogFont, 10,
     DsCaption | DsSysMenu | DsModalFrame, kSchedules, int(std::size(kSchedules))},
    {res::kAnnounceTemplate, "Announce", 0, 0, 260, 169, kDialogFont, 10,
     DsCaption | DsSysMenu | DsModalFrame, kAnnounce, int(std::size(kAnnounce))},
};

}  // namespace

// The span points straight at kTemplates, which lives as long as the program, as do the control
// arrays its rows refer to, so a caller may keep the span and has nothing to free. The span takes
// its length from the array type, so a new row is included without a count to update. The table is
// constexpr and thus ready before any code runs, which makes the call valid even while other
// static objects are being initialized.
std::span<const DialogTemplate> DialogTemplates() { return kTemplates; }

}  // namespace res
