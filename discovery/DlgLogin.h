// SPDX-License-Identifier: MIT
#pragma once
// CDlgLogin: asks for a user name and password and has the finder library check
// them with the chosen camera. Ends with IDOK only when the camera accepts them (or,
// for many cameras, once they are handed over), and keeps nothing typed once it has ended.
#include <cstdint>
#include <vector>

#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class CDlgLogin : public platform::ui::CDialog {
 public:
  CDlgLogin();

  PelqHandle m_finder = nullptr;  // the search page's; not owned
  int32_t m_cameraIndex = 0;
  // Cameras for the page for many cameras: the credentials are handed to each of them and the
  // dialog ends with IDOK at once; the page checks them off the window's thread.
  std::vector<int32_t> m_cameraIndexes;

 protected:
  bool OnCommand(int id) override;
  void OnCancel() override;

 private:
  void OnLoginOk();
  void ForgetTypedText();
};
