// SPDX-License-Identifier: MIT
#pragma once
// The main window with the page for many cameras shown for given simulated cameras, as the
// search page hands them over after a login, and helpers to drive the page and read its grid.
#include <vector>

#include "app/DlgMany.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testmany {

using sonvelle::test::CamSimCamera;
using sonvelle::test::CamSimProcess;
using namespace platform::ui;
using namespace res::many;

inline constexpr int kJobBoundMs = 30000;

class ManyPageTest : public testapp::MainWindowTest {
 protected:
  // Shows the page for the cameras and waits for the music lists asked for at once.
  void OpenPage(const std::vector<CamSimCamera>& cameras,
                const QString& model = QStringLiteral("QVM-445T"),
                const QString& firmware = QStringLiteral("2.10"));
  CDlgMany* Page() const { return m_dlg->m_manyPage; }
  bool WaitIdle(int timeoutMs = kJobBoundMs) const;
  // What the grid shows, in the widget.
  QString Cell(int row, int column) const;
  QString SlotCell(int row, int slot) const { return Cell(row, kManyFirstSlotColumn + slot - 1); }
  QString Result(int row) const { return Cell(row, kManyResultColumn); }
  void ClickPage(int id);
  void ChoosePageFile(int slot, const QString& path);
  // A file of size bytes that the admission rules take for an MP3 (an ID3 tag, then zeros).
  QString MakeMp3(const QString& name, qint64 size);
};

}  // namespace testmany
