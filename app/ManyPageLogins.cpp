// SPDX-License-Identifier: MIT
// The page's logins: checked on ManyLogins' threads and answered here by posted tasks, so
// that a camera slow to answer holds its own row and never the window.
#include <QApplication>
#include <QPalette>
#include <QTreeWidget>

#include "app/DlgMany.h"
#include "discovery/DlgLogin.h"
#include "res/ResourceIds.h"

void CDlgMany::StartLogins(const std::vector<int>& rows) {
  if (rows.empty() || m_finder == nullptr) return;
  if (!m_logins)
    m_logins = std::make_unique<ManyLogins>(m_finder, [this](int row, int32_t result) {
      PostTask([this, row, result] { OnLoginAnswer(row, result); });
    });
  for (int row : rows) {
    m_grid.SetLogin(row, LoginState::Checking);
    ShowLoginState(row);
    ++m_loginsPending;
    m_logins->Check(row, m_grid.Rows()[static_cast<size_t>(row)].camera.finderIndex);
  }
  ShowCount();
  EnableControls();
}

void CDlgMany::OnLoginAnswer(int row, int32_t result) {
  if (m_loginsPending > 0) --m_loginsPending;
  const LoginState state = ManyGrid::LoginOf(result);
  m_grid.SetLogin(row, state);
  ShowLoginState(row);
  ShowCount();
  if (state == LoginState::In) {
    // In now: what it holds is asked at once, or after the job that runs.
    if (m_job || m_identify) {
      m_listWanted.push_back(row);
    } else {
      FleetRequest list;
      list.command = FleetCommand::List;
      StartJob(std::move(list), {row});
    }
  }
  EnableControls();
}

void CDlgMany::OnLoginAgain() {
  const std::vector<int> rows = m_grid.RowsLeftOut();
  if (rows.empty() || m_finder == nullptr) return;
  CDlgLogin login;
  login.m_finder = m_finder;
  for (int row : rows)
    login.m_cameraIndexes.push_back(m_grid.Rows()[static_cast<size_t>(row)].camera.finderIndex);
  login.m_cameraIndex = login.m_cameraIndexes.front();
  if (login.DoModal() != platform::ui::IDOK) return;
  StartLogins(rows);
}

void CDlgMany::ShowLoginState(int row) {
  m_dirty[static_cast<size_t>(row)] = true;
  Refresh();
  QTreeWidgetItem* item = m_table ? m_table->topLevelItem(row) : nullptr;
  if (item == nullptr) return;
  // A camera that is not in is greyed and says why when the pointer rests on its row.
  const bool in = m_grid.LoggedIn(row);
  const QString why = in ? QString() : m_grid.RowTexts(row).constLast();
  const QBrush text =
      in ? QBrush() : QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
  for (int column = 0; column < m_table->columnCount(); ++column) {
    item->setForeground(column, text);
    item->setToolTip(column, why);
  }
}

void CDlgMany::ShowCount() {
  const QString count = m_grid.CountText();
  setWindowTitle(count);
  if (QWidget* top = window(); top != this && !isHidden())
    top->setWindowTitle(m_windowTitle.isEmpty() ? count
                                                : m_windowTitle + QStringLiteral(" - ") + count);
}
