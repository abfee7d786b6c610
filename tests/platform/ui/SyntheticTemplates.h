// SPDX-License-Identifier: MIT
#pragma once
// Small templates of the tests' own, in the shapes the dialog layer must
// handle: a form with a default button, a window without one, a child page
// whose numbers mean other controls than the window's, a progress box and a
// box in a smaller font. The test binary hands them to the dialog layer before
// its first test.
#include "platform/ui/DialogTemplate.h"

namespace testui {

// A captioned form: two edits (the second masked), a default OK, Cancel.
namespace form {
constexpr int kTemplate = 901;
constexpr int kNameEdit = 10;
constexpr int kSecretEdit = 11;
}  // namespace form

// A top-level window with no default button and a hidden OK.
namespace window {
constexpr int kTemplate = 902;
constexpr int kFirstPathEdit = 20;  // read-only
constexpr int kLastPathEdit = 21;   // read-only
constexpr int kHiddenEdit = 22;
constexpr int kNumberEdit = 23;  // hidden
constexpr int kAddButton = 30;
constexpr int kSendButton = 31;  // disabled
constexpr int kSecondAdd = 32;
constexpr int kFirstPlay = 33;   // disabled
constexpr int kSecondPlay = 34;  // disabled
constexpr int kBackButton = 35;
constexpr int kHiddenButton = 36;
}  // namespace window

// A child page over the window's client area; it reuses two of the window's numbers.
namespace child {
constexpr int kTemplate = 903;
constexpr int kRescanButton = window::kSendButton;
constexpr int kList = window::kSecondAdd;
}  // namespace child

namespace progress {
constexpr int kTemplate = 904;
constexpr int kWaitText = 40;
constexpr int kBar = 41;
}  // namespace progress

// An OK box in the smaller font.
namespace box {
constexpr int kTemplate = 905;
}  // namespace box

}  // namespace testui
