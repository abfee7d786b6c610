// SPDX-License-Identifier: MIT
#pragma once
// CDlgSchedules: the user's schedules, read-only, on template 140. The list is read off
// this thread with a wait cursor meanwhile; Refresh reads it again, Close and Escape close.
// Schedules are added and removed with sonvelle-cli, which the empty list points to.
#include <cstdint>
#include <memory>

#include "app/ScheduleListFetch.h"
#include "platform/ui/Dialog.h"
#include "schedule/Schedules.h"

class QTreeWidget;

class CDlgSchedules : public platform::ui::CDialog {
 public:
  explicit CDlgSchedules(const schedule::ScheduleOptions& options = {});
  ~CDlgSchedules() override;

  // A listing is running; Refresh is off meanwhile.
  bool Listing() const { return m_fetch != nullptr; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnCancel() override;

 private:
  void OnRefresh();
  void OnListed(const schedule::ScheduleList& list);
  // Ends the running listing, if any, and its wait cursor.
  void StopListing();

  schedule::ScheduleOptions m_options;
  std::unique_ptr<schedui::ScheduleListFetch> m_fetch;
  uint64_t m_listingId = 0;
  QTreeWidget* m_table = nullptr;
};
