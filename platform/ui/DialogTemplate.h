// SPDX-License-Identifier: MIT
#pragma once
// Dialog templates as data: a dialog and its controls in dialog units. The
// program tables its own and hands them over at start-up; the dialog layer
// turns one into widgets. Nothing here depends on a widget toolkit.
#include <cstdint>
#include <span>

namespace platform::ui {

enum class ControlKind { Static, Edit, PushButton, DefPushButton, ListView, Icon, ProgressBar };

// Control style bits.
enum : uint32_t {
  CsVisible = 1u << 0,
  CsDisabled = 1u << 1,
  CsTabStop = 1u << 2,
  CsBorder = 1u << 3,
  CsReadOnly = 1u << 4,
  CsPassword = 1u << 5,
  CsAutoHScroll = 1u << 6,
  CsNoPrefix = 1u << 7,
  CsReportView = 1u << 8,
  CsSingleSel = 1u << 9,
  CsNoSortHeader = 1u << 10,
};

// Dialog style bits.
enum : uint32_t {
  DsCaption = 1u << 0,
  DsSysMenu = 1u << 1,
  DsMinimizeBox = 1u << 2,
  DsModalFrame = 1u << 3,
  DsChild = 1u << 4,
  DsVisible = 1u << 5,
  DsAppWindow = 1u << 6,  // own taskbar button
};

constexpr int kNoControlId = -1;  // labels and the like that code never looks up

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8
  int x, y, cx, cy;  // dialog units
  uint32_t style;
};

struct DialogTemplate {
  int id;
  const char* caption;  // UTF-8; empty for none
  int x, y, cx, cy;     // dialog units; cx, cy are the client area
  const char* fontName;
  int pointSize;
  uint32_t style;
  const ControlTemplate* controls;  // in tab order
  int controlCount;
};

// Hands over the table that dialogs are built from, once, before the first
// dialog is built; the table must outlive every dialog. A later call replaces it.
void SetDialogTemplates(std::span<const DialogTemplate> templates);

// Looks a template up by its number in that table; null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace platform::ui
