// SPDX-License-Identifier: MIT
#pragma once
// CDlgUpload: the modal progress dialog (template 129) that runs one upload
// job on a worker thread, animates its wait text each second, and reports
// the outcome once the worker has ended. Cancel (or Escape) abandons the
// request in flight and ends the job there; the close command stays ignored.
#include <cstdint>

#include "http/RequestControl.h"
#include "music/UploadHost.h"
#include "platform/threads.h"
#include "platform/ui/Dialog.h"

class CDlgUpload : public platform::ui::CDialog {
 public:
  static constexpr uint32_t kTimerId = 1035;
  static constexpr uint32_t kTimerMs = 1000;
  // Byte progress from the worker: wParam (entry index << 16 | count), lParam per mille.
  static constexpr uint32_t kProgressMessage = platform::ui::WM_USER + 1036;

  explicit CDlgUpload(CUploadHost* mainDlg);
  ~CDlgUpload() override;

  platform::threads::ThreadHandle m_hThread = nullptr;
  CUploadHost* m_pMainDlg;
  uint32_t m_tickCount = 0;

 protected:
  bool OnInitDialog() override;
  void OnTimer(uint32_t id) override;
  void OnClose() override;
  bool OnCommand(int id) override;
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;

 private:
  void ShowProgress(int index, int count, int permille);
  void CancelJob();
  http::RequestControl m_control;
  bool m_cancelled = false;
  bool m_workerStarted = false;
  int m_lastCount = 0;
};

// The worker's body: runs the host's job and hands Play-button changes to
// the dialog's thread, waiting until each has taken effect.
uint32_t UploadThreadProc(CUploadHost* host, CDlgUpload* dialog);
