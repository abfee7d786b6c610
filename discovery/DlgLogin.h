// SPDX-License-Identifier: MIT
#pragma once
// CDlgLogin: asks for a user name and password and has the finder library check
// them with the chosen camera. Ends with IDOK only when the camera accepts them,
// and keeps nothing typed once it has ended.
#include <cstdint>

#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class CDlgLogin : public platform::ui::CDialog {
 public:
  CDlgLogin();

  PelqHandle m_finder = nullptr;  // the search page's; not owned
  int32_t m_cameraIndex = 0;

 protected:
  bool OnCommand(int id) override;
  void OnCancel() override;

 private:
  void OnLoginOk();
  void ForgetTypedText();
};
