// SPDX-License-Identifier: MIT
#pragma once
// Numbers of the program's resources and of the controls we add to them.
// Control numbers are per template: 1014 and 1015 are buttons of the main
// window but the Rescan button and the camera list of the search page. A
// control the code never looks up keeps its number in the template alone;
// IDOK and IDCANCEL come from the dialog layer.

namespace res {

constexpr int kAboutTemplate = 100;
constexpr int kMainTemplate = 102;
constexpr int kUploadTemplate = 129;
constexpr int kSearchTemplate = 130;
constexpr int kLoginTemplate = 131;

constexpr int kAboutMenuString = 101;      // "&About Sonvelle..."
constexpr int kSocketsFailedString = 103;  // "Windows sockets initialization failed."

constexpr int kAppIcon = 128;

// Template 102, the main window: the five slot rows, then the page's own controls.
namespace mainwindow {
constexpr int kPathEdit1 = 1008;
constexpr int kPathEdit2 = 1009;
constexpr int kPathEdit3 = 1010;
constexpr int kPathEdit4 = 1011;
constexpr int kPathEdit5 = 1012;
constexpr int kChooseButton1 = 1013;  // "+"
constexpr int kChooseButton2 = 1015;
constexpr int kChooseButton3 = 1017;
constexpr int kChooseButton4 = 1019;
constexpr int kChooseButton5 = 1021;
constexpr int kUploadButton1 = 1014;  // "△"
constexpr int kUploadButton2 = 1016;
constexpr int kUploadButton3 = 1018;
constexpr int kUploadButton4 = 1020;
constexpr int kUploadButton5 = 1022;
// Play buttons do not follow slot order: slot 2 is 1025, slot 3 is 1024.
constexpr int kPlayButton1 = 1023;
constexpr int kPlayButton2 = 1025;
constexpr int kPlayButton3 = 1024;
constexpr int kPlayButton4 = 1026;
constexpr int kPlayButton5 = 1027;
constexpr int kBackButton = 1028;
constexpr int kUploadAllButton = 1032;
// Hidden edits that carry the chosen camera's address and HTTP port.
constexpr int kIpEdit = 1002;
constexpr int kPortEdit = 1007;
}  // namespace mainwindow

// Template 129, the upload progress dialog; the count line and the bar are ours.
namespace upload {
constexpr int kWaitText = 1030;
constexpr int kCountText = 1036;
constexpr int kProgressBar = 1037;
// Abandons the upload in flight (Escape does the same).
constexpr int kCancelButton = 1038;
}  // namespace upload

// Template 130, the search page ("Next" is IDOK, "Exit" IDCANCEL).
namespace search {
constexpr int kRescanButton = 1014;
constexpr int kCameraList = 1015;
}  // namespace search

// Template 131, the login dialog.
namespace login {
constexpr int kUserNameEdit = 1000;
constexpr int kPasswordEdit = 1001;
}  // namespace login

// The search targets dialog, opened from the camera list's context menu.
constexpr int kTargetsTemplate = 132;
constexpr int kTargetsList = 1040;
constexpr int kTargetsEdit = 1041;
constexpr int kTargetsAdd = 1042;
constexpr int kTargetsRemove = 1043;
constexpr int kTargetsMenuItem = 1044;  // "Search targets..." in the camera list's menu

// "Clear file" in the context menu of a slot's path field.
constexpr int kClearFileMenuItem = 1045;

// The read-only list of schedules, opened from the main window's window menu. Its numbers
// start apart from the ones above so that dialogs added meanwhile do not meet them.
constexpr int kSchedulesTemplate = 140;
constexpr int kSchedulesMenuString = 140;  // "&Schedules..."
// The window menu's command: past the about box's 16..31, which all open that box.
constexpr unsigned kSchedulesMenuCommand = 0x0030;
namespace schedules {
constexpr int kTable = 1060;
constexpr int kNote = 1061;  // the empty-state line, or why listing failed
constexpr int kRefreshButton = 1062;
// "Close" is IDCANCEL, so Escape closes too.
}  // namespace schedules

// Template 133, the page for many cameras: a child over the main window, which grows to hold
// it. Its slot rows mirror the slot panel's.
constexpr int kManyTemplate = 133;
namespace many {
constexpr int kCameraTable = 1050;    // "Cameras"
constexpr int kPathEdit1 = 1051;      // 1051..1055 by slot
constexpr int kChooseButton1 = 1056;  // "+", 1056..1060
constexpr int kUploadButton1 = 1061;  // "△", 1061..1065
constexpr int kPlayButton1 = 1066;    // 1066..1070
constexpr int kUploadAllButton = 1071;
constexpr int kBackButton = 1072;
constexpr int kRetryButton = 1073;
constexpr int kExportButton = 1074;
constexpr int kCancelButton = 1075;
constexpr int kLoginAgainButton = 1076;  // "Log in again", for the cameras left out
constexpr int kIdentifyButton = 1077;    // "Identify": each camera says its name in turn
constexpr int kOffsetEdit = 1078;        // a loudness offset in dB, -6..+6
constexpr int kSetOffsetButton = 1079;   // "Set offset", for the chosen cameras
}  // namespace many

// "Prepare sound file..." in the context menu of a slot's path field, after "Clear file".
constexpr int kPrepareFileMenuItem = 1046;

// The announcement dialog, opened from the main window's window menu.
constexpr int kAnnounceTemplate = 141;
constexpr int kAnnounceMenuString = 141;  // "A&nnounce..."
// "Search every 15 s", a checked entry of the main window's window menu for the search page.
constexpr int kSearchEveryMenuString = 142;
constexpr unsigned kAnnounceMenuCommand = 0x0040;
namespace announce {
constexpr int kTextEdit = 1070;
constexpr int kLanguageCombo = 1071;  // made by the dialog: templates hold no combo box
constexpr int kSlotCombo = 1072;      // likewise
constexpr int kChimeCheck = 1073;     // likewise
constexpr int kPlayButton = 1074;
constexpr int kOutcomes = 1075;
constexpr int kProgress = 1076;
constexpr int kNote = 1077;
constexpr int kTextLabel = 1078;
constexpr int kLanguageLabel = 1079;
constexpr int kSlotLabel = 1080;
// "Close" is IDCANCEL, so Escape closes too.
}  // namespace announce

}  // namespace res
