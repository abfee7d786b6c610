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
// Abandons the upload in flight (Escape does the same).
constexpr int kUploadCancelButton = 1038;

}  // namespace res
