// SPDX-License-Identifier: MIT
#pragma once
// Numbers shared by the dialogs: window messages, command identifiers,
// system commands and message-box types.
#include <cstdint>

namespace platform::ui {

// Window messages a dialog dispatches (CDialog::Dispatch).
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;

// The program's own messages.
constexpr uint32_t WM_PAGE_DONE = WM_USER + 101;  // 1125

// Command identifiers and dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// System commands; only the bits above the low four are compared.
constexpr uint32_t SC_MASK = 0xFFF0;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t IDM_ABOUTBOX = 0x0010;

// Message-box types: buttons in the low nibble, icon in the next.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
constexpr uint32_t MB_TYPEMASK = 0x0F;

}  // namespace platform::ui
