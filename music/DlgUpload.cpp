// SPDX-License-Identifier: MIT
#include "music/DlgUpload.h"

#include <algorithm>
#include <iterator>

#include "music/CameraMusic.h"
#include "music/UploadJob.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"

namespace {

// The wait text for m_tickCount modulo 3.
constexpr const char* kWaitTexts[] = {
    "File uploading, please wait.",
    "File uploading, please wait..",
    "File uploading, please wait...",
};

constexpr const char* kCompletedMessage = "File upload is completed!";
constexpr const char* kFailedMessage = "File upload is failed!";
constexpr const char* kCancelledMessage = "File upload is cancelled.";

class DialogObserver : public UploadJobObserver {
 public:
  DialogObserver(CUploadHost* host, CDlgUpload* dialog) : m_host(host), m_dialog(dialog) {}

  void SetPlayEnabled(uint32_t slot, bool enabled) override {
    CUploadHost* host = m_host;
    m_dialog->SendTask([host, slot, enabled] { host->SetSlotPlayEnabled(slot, enabled); });
  }

  void OnFileUploaded(int index, int, bool uploaded) override {
    CUploadHost* host = m_host;
    if (uploaded) m_dialog->SendTask([host, index] { host->OnEntryUploaded(index); });
  }

  // May come from the request's own send thread; the dialog picks it up in its queue.
  void OnFileProgress(int index, int count, uint64_t sent, uint64_t total) override {
    const int permille =
        total ? static_cast<int>(std::min<uint64_t>(sent, total) * 1000 / total) : 0;
    m_dialog->PostMessage(CDlgUpload::kProgressMessage,
                          static_cast<uintptr_t>(index) << 16 | static_cast<uint16_t>(count),
                          permille);
  }

 private:
  CUploadHost* m_host;
  CDlgUpload* m_dialog;
};

}  // namespace

uint32_t UploadThreadProc(CUploadHost* host, CDlgUpload* dialog) {
  DialogObserver observer(host, dialog);
  RunUploadJob(host->UploadMusic(), host->UploadJobLists(), host->UploadResult(), observer);
  return 0;
}

CDlgUpload::CDlgUpload(CUploadHost* mainDlg) : CDialog(res::kUploadTemplate), m_pMainDlg(mainDlg) {}

CDlgUpload::~CDlgUpload() {
  // The dialog only ends once the worker has; a worker still here belongs to a
  // dialog that never ran its loop, and is abandoned so the control outlives it.
  if (m_hThread) {
    m_control.Cancel();
    platform::threads::WaitForSingleObject(m_hThread, platform::threads::Infinite);
    platform::threads::CloseHandle(m_hThread);
  }
  CameraMusic& music = m_pMainDlg->UploadMusic();
  if (music.m_control == &m_control) music.m_control = nullptr;
}

bool CDlgUpload::OnInitDialog() {
  CDialog::OnInitDialog();
  CUploadHost* host = m_pMainDlg;
  host->UploadMusic().m_control = &m_control;
  m_hThread =
      platform::threads::CreateThread([host, this] { return UploadThreadProc(host, this); });
  m_workerStarted = m_hThread != nullptr;
  // Without a worker the job cannot have run: report it failed at the first tick.
  if (!m_workerStarted) host->UploadResult() = 0;
  const int count = static_cast<int>(host->UploadJobLists().m_jobSlots.size());
  if (count > 0) ShowProgress(0, count, 0);
  SetTimer(kTimerId, kTimerMs);
  return true;
}

void CDlgUpload::OnTimer(uint32_t id) {
  if (id != kTimerId) return;
  const bool ended = !m_workerStarted || platform::threads::WaitForSingleObject(m_hThread, 0) ==
                                             platform::threads::WaitObject0;
  if (!ended) {
    SetDlgItemText(res::upload::kWaitText,
                   QString::fromUtf8(kWaitTexts[m_tickCount % std::size(kWaitTexts)]));
    ++m_tickCount;
    return;
  }
  if (m_hThread) platform::threads::CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_workerStarted = false;
  m_pMainDlg->UploadMusic().m_control = nullptr;
  KillTimer(kTimerId);
  if (m_pMainDlg->UploadResult() == 1 && m_lastCount > 0)
    ShowProgress(m_lastCount - 1, m_lastCount, 1000);
  const bool completed = m_pMainDlg->UploadResult() == 1;
  platform::ui::AppMessageBox(QString::fromUtf8(completed     ? kCompletedMessage
                                                : m_cancelled ? kCancelledMessage
                                                              : kFailedMessage));
  CDialog::OnOK();
}

void CDlgUpload::OnClose() {
  // The close command must not end an upload under way.
}

bool CDlgUpload::OnCommand(int id) {
  // The dialog ends only by itself, after the worker: Enter does nothing, and
  // Escape and Cancel only abandon the request, which ends the worker soon.
  if (id == platform::ui::IDCANCEL || id == res::upload::kCancelButton) {
    CancelJob();
    return true;
  }
  if (id == platform::ui::IDOK) return true;
  return CDialog::OnCommand(id);
}

void CDlgUpload::CancelJob() {
  if (m_cancelled || !m_workerStarted) return;
  m_cancelled = true;
  m_control.Cancel();
  EnableDlgItem(res::upload::kCancelButton, false);
}

bool CDlgUpload::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (message != kProgressMessage) return false;
  ShowProgress(static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF),
               static_cast<int>(lParam));
  *result = 0;
  return true;
}

// The bar covers the whole job: a thousand steps per file.
void CDlgUpload::ShowProgress(int index, int count, int permille) {
  if (count <= 0 || index < 0 || index >= count) return;
  m_lastCount = count;
  SetDlgItemText(res::upload::kCountText, QStringLiteral("%1 of %2").arg(index + 1).arg(count));
  SetDlgItemProgress(res::upload::kProgressBar, count * 1000,
                     index * 1000 + std::clamp(permille, 0, 1000));
}
