// SPDX-License-Identifier: MIT
#pragma once
// CDlgLogin: asks for a user name and password and has the finder library check
// them with the chosen camera. Ends with IDOK only when the camera accepts them,
// and keeps nothing typed once it has ended.
#include <cstdint>
#include <vector>

#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class CDlgLogin : public platform::ui::CDialog {
 public:
  CDlgLogin();

  PelqHandle m_finder = nullptr;  // the search page's; not owned
  int32_t m_cameraIndex = 0;
  // Two or more cameras: the credentials are checked on each of them at once, and the dialog
  // ends with IDOK when at least one accepts them; m_refused then names those that did not.
  std::vector<int32_t> m_cameraIndexes;
  std::vector<int32_t> m_refused;
  static constexpr int kChecksAtOnce = 16;

 protected:
  bool OnCommand(int id) override;
  void OnCancel() override;

 private:
  void OnLoginOk();
  void ForgetTypedText();
  // The refused of indexes, checked kChecksAtOnce at a time; the credentials as 8-bit text.
  std::vector<int32_t> CheckAll(const char* user, const char* password) const;
};
