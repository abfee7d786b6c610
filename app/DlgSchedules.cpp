// SPDX-License-Identifier: MIT
#include "app/DlgSchedules.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "app/ScheduleRows.h"
#include "discovery/ClippedCellTips.h"
#include "discovery/ReportListStyle.h"
#include "platform/ui/WaitCursor.h"
#include "res/ResourceIds.h"

using namespace platform::ui;
using namespace res::schedules;

CDlgSchedules::CDlgSchedules(const schedule::ScheduleOptions& options)
    : CDialog(res::kSchedulesTemplate), m_options(options) {}

CDlgSchedules::~CDlgSchedules() { StopListing(); }

bool CDlgSchedules::OnInitDialog() {
  CDialog::OnInitDialog();
  m_table = Item<QTreeWidget>(kTable);
  if (m_table != nullptr) {
    m_table->setAccessibleName(QStringLiteral("Schedules"));
    QStringList titles;
    for (const schedui::ScheduleColumn& column : schedui::kScheduleColumns)
      titles.append(QString::fromUtf8(column.title));
    m_table->setColumnCount(schedui::kScheduleColumnCount);
    m_table->setHeaderLabels(titles);
    discovery::ApplyReportListStyle(m_table);
    for (int i = 0; i < schedui::kScheduleColumnCount; ++i) {
      const QRect box =
          MapDialogRect(QRect(0, 0, schedui::kScheduleColumns[i].widthDlu, 1), DialogBaseUnits());
      m_table->setColumnWidth(i, box.width());
    }
    new discovery::ClippedCellTips(m_table);
  }
  // Buttons are named by their text already; the note follows its text as it changes.
  for (const int id : {kRefreshButton, IDCANCEL})
    if (auto* button = Item<QPushButton>(id)) button->setAccessibleName(button->text());
  OnRefresh();
  return true;
}

bool CDlgSchedules::OnCommand(int id) {
  if (id == kRefreshButton) {
    OnRefresh();
    return true;
  }
  return CDialog::OnCommand(id);
}

void CDlgSchedules::OnCancel() {
  StopListing();
  CDialog::OnCancel();
}

void CDlgSchedules::OnRefresh() {
  if (Listing()) return;
  SetDlgItemText(kNote, schedui::ListingNote());
  EnableDlgItem(kRefreshButton, false);
  BeginWaitCursor();
  const uint64_t listingId = ++m_listingId;
  m_fetch = std::make_unique<schedui::ScheduleListFetch>(
      m_options, [this, listingId](const schedule::ScheduleList& list) {
        // Delivered on the listing's thread; the dialog takes it in its own queue, and only
        // while that listing is still the one it waits for.
        PostTask([this, listingId, list] {
          if (listingId == m_listingId && Listing()) OnListed(list);
        });
      });
  if (!m_fetch->Started()) {
    StopListing();
    schedule::ScheduleList failed;
    failed.status = schedule::ScheduleStatus::Fail(schedule::ScheduleError::ToolFailed,
                                                   QStringLiteral("no thread could be started"));
    OnListed(failed);
  }
}

void CDlgSchedules::OnListed(const schedule::ScheduleList& list) {
  StopListing();
  if (m_table != nullptr) {
    m_table->clear();
    for (const schedui::ScheduleRow& row : schedui::RowsOf(list)) {
      auto* item = new QTreeWidgetItem(row.cells);
      // The problem is in the text; the sign only draws the eye to it.
      if (row.problem) item->setIcon(2, style()->standardIcon(QStyle::SP_MessageBoxWarning));
      m_table->addTopLevelItem(item);
    }
  }
  const QString note = schedui::NoteOf(list);
  SetDlgItemText(kNote, note);
  if (QWidget* label = GetDlgItem(kNote)) label->setAccessibleName(note);
}

void CDlgSchedules::StopListing() {
  if (!m_fetch) return;
  m_fetch.reset();
  EndWaitCursor();
  EnableDlgItem(kRefreshButton, true);
}
