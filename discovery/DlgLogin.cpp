// SPDX-License-Identifier: MIT
#include "discovery/DlgLogin.h"

#include <string.h>

#include <QByteArray>
#include <QString>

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
    if (!m_cameraIndexes.empty()) {
      for (int32_t index : m_cameraIndexes)
        PelqSetLogin(m_finder, index, user.c_str(), password.c_str());
      refused = 0;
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

void CDlgLogin::ForgetTypedText() {
  // Setting the text also drops the edits' undo history, which would still hold it.
  SetDlgItemText(res::login::kUserNameEdit, QString());
  SetDlgItemText(res::login::kPasswordEdit, QString());
}
