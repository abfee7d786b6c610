// SPDX-License-Identifier: MIT
#include "discovery/DlgLogin.h"

#include <string.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/text.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"
#include "res/ResourceIds.h"

using namespace platform::ui;

namespace {

// An 8-bit copy of a credential, overwritten when it goes out of scope.
class SecretText {
 public:
  explicit SecretText(const QString& text) : m_bytes(platform::text::ToAnsi(text)) {
    m_bytes.detach();
  }
  ~SecretText() { explicit_bzero(m_bytes.data(), static_cast<size_t>(m_bytes.capacity())); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  const char* c_str() const { return m_bytes.constData(); }

 private:
  QByteArray m_bytes;
};

}  // namespace

CDlgLogin::CDlgLogin() : CDialog(res::kLoginTemplate) {}

bool CDlgLogin::OnCommand(int id) {
  if (id == IDOK) {
    OnLoginOk();
    return true;
  }
  return CDialog::OnCommand(id);
}

void CDlgLogin::OnCancel() {
  ForgetTypedText();
  CDialog::OnCancel();
}

void CDlgLogin::OnLoginOk() {
  const QString userName = GetDlgItemText(res::login::kUserNameEdit);
  if (userName.isEmpty()) {
    MessageBox(this, QStringLiteral("Please input the user name!"), QStringLiteral("Warning"),
               MB_OK);
    return;
  }
  int32_t refused = 1;
  {
    const SecretText password(GetDlgItemText(res::login::kPasswordEdit));
    const SecretText user(userName);
    // The check waits on the camera for at most the library's own time limit.
    CWaitCursor wait;
    if (m_cameraIndexes.size() >= 2) {
      m_refused = CheckAll(user.c_str(), password.c_str());
      refused = m_refused.size() == m_cameraIndexes.size() ? 1 : 0;
    } else {
      PelqSetLogin(m_finder, m_cameraIndex, user.c_str(), password.c_str());
      refused = PelqCheckLogin(m_finder, m_cameraIndex);
    }
  }
  if (refused != 0) {
    MessageBox(this, QStringLiteral("Authentication failed!"), QStringLiteral("Warning"), MB_OK);
    return;
  }
  ForgetTypedText();
  EndDialog(IDOK);
}

std::vector<int32_t> CDlgLogin::CheckAll(const char* user, const char* password) const {
  const size_t count = m_cameraIndexes.size();
  std::vector<char> refused(count, 0);
  std::atomic<size_t> next{0};
  const auto worker = [&] {
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      PelqSetLogin(m_finder, m_cameraIndexes[i], user, password);
      refused[i] = PelqCheckLogin(m_finder, m_cameraIndexes[i]) != 0 ? 1 : 0;
    }
  };
  std::vector<std::thread> threads;
  const size_t workers = std::min<size_t>(count, kChecksAtOnce);
  for (size_t w = 0; w < workers; ++w) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  std::vector<int32_t> out;
  for (size_t i = 0; i < count; ++i)
    if (refused[i]) out.push_back(m_cameraIndexes[i]);
  return out;
}

void CDlgLogin::ForgetTypedText() {
  // Setting the text also drops the edits' undo history, which would still hold it.
  SetDlgItemText(res::login::kUserNameEdit, QString());
  SetDlgItemText(res::login::kPasswordEdit, QString());
}
