#pragma once
// Numbers of the program's resources and of the controls we add to them.

namespace res {

constexpr int kAboutTemplate = 100;
constexpr int kMainTemplate = 102;
constexpr int kUploadTemplate = 129;
constexpr int kSearchTemplate = 130;
constexpr int kLoginTemplate = 131;

constexpr int kAboutMenuString = 101;    // "&About Sonvelle..."
constexpr int kSocketsFailedString = 103;  // "Windows sockets initialization failed."

constexpr int kAppIcon = 128;

// The byte-count progress of the upload dialog.
constexpr int kUploadCountText = 1036;
constexpr int kUploadProgressBar = 1037;

// The search targets dialog, opened from the camera list's context menu.
constexpr int kTargetsTemplate = 132;
constexpr int kTargetsList = 1040;
constexpr int kTargetsEdit = 1041;
constexpr int kTargetsAdd = 1042;
constexpr int kTargetsRemove = 1043;
constexpr int kTargetsMenuItem = 1044;  // "Search targets..." in the camera list's menu

}  // namespace res
