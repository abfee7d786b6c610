// SPDX-License-Identifier: MIT
// The names and groups the inventory knows for the page's cameras: shown in the grid, a Group
// selector that chooses a group's cameras, and "Rename..." and "Groups..." on a row's context
// menu, edited in place and kept in the inventory; the last job's results are kept there too.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <map>

#include "app/DlgMany.h"
#include "app/ManyHealth.h"
#include "app/ManyInventory.h"
#include "fleet/CardRecords.h"
#include "platform/ui/DialogSeam.h"

using platform::ui::AppMessageBox;

namespace {

const QString kAllCameras = QStringLiteral("All cameras");

void Describe(QWidget* widget, const QString& name, const QString& tip) {
  widget->setAccessibleName(name);
  widget->setToolTip(tip);
  widget->setAccessibleDescription(tip);
}

}  // namespace

void CDlgMany::LoadNaming() {
  std::vector<ManyCamera> cameras;
  for (const ManyRow& row : m_grid.Rows()) cameras.push_back(row.camera);
  FillNaming(&cameras);
  for (int row = 0; row < m_grid.Size(); ++row) {
    m_grid.SetName(row, cameras[static_cast<size_t>(row)].name);
    m_grid.SetGroups(row, cameras[static_cast<size_t>(row)].groups);
  }
}

QStringList CDlgMany::ShownTexts(int row) const {
  return m_grid.RowTexts(row) << m_grid.StateText(row)
                              << m_grid.Rows()[static_cast<size_t>(row)].camera.groups.join(
                                     QStringLiteral(", "));
}

void CDlgMany::MakeNamingControls() {
  auto* label = new QLabel(QStringLiteral("Group"), this);
  label->setObjectName(QStringLiteral("groupLabel"));
  m_groupChoice = new QComboBox(this);
  m_groupChoice->setObjectName(QStringLiteral("groupChoice"));
  label->setBuddy(m_groupChoice);
  Describe(label, label->text(), QStringLiteral("Choose the cameras of a group"));
  Describe(m_groupChoice, label->text(),
           QStringLiteral("Choose the cameras of a group in the list; All cameras chooses none, "
                          "so that the buttons act on every camera"));
  FillGroupChoice();
  QObject::connect(m_groupChoice, &QComboBox::activated, this,
                   [this](int index) { OnGroupChosen(index); });
  if (m_table == nullptr) return;
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
  const struct {
    const char* text;
    const char* tip;
    int column;
  } actions[] = {
      {"Rename...", "Give the camera a name of its own, kept in the inventory", kManyNameColumn},
      {"Groups...", "The camera's groups, separated by commas, kept in the inventory",
       kManyGroupsColumn},
  };
  for (const auto& a : actions) {
    auto* action = new QAction(QString::fromUtf8(a.text), m_table);
    action->setToolTip(QString::fromUtf8(a.tip));
    action->setStatusTip(action->toolTip());
    const int column = a.column;
    QObject::connect(action, &QAction::triggered, this, [this, column] { EditCell(column); });
    m_table->addAction(action);
  }
  QObject::connect(m_table, &QTreeWidget::itemChanged, this,
                   [this](QTreeWidgetItem* item, int column) {
                     OnCellEdited(m_table->indexOfTopLevelItem(item), column);
                   });
}

void CDlgMany::FillGroupChoice() {
  if (m_groupChoice == nullptr) return;
  const QString chosen = m_groupChoice->currentText();
  m_groupChoice->clear();
  m_groupChoice->addItem(kAllCameras);
  m_groupChoice->addItems(m_grid.Groups());
  m_groupChoice->setCurrentIndex(std::max(0, m_groupChoice->findText(chosen)));
}

void CDlgMany::OnGroupChosen(int index) {
  if (m_table == nullptr || m_groupChoice == nullptr) return;
  const QString group = index > 0 ? m_groupChoice->itemText(index) : QString();
  m_table->clearSelection();
  for (int row = 0; row < m_grid.Size(); ++row)
    if (!group.isEmpty() && m_grid.Rows()[static_cast<size_t>(row)].camera.groups.contains(group))
      m_table->topLevelItem(row)->setSelected(true);
}

void CDlgMany::EditCell(int column) {
  QTreeWidgetItem* item = m_table ? m_table->currentItem() : nullptr;
  if (item == nullptr) {
    AppMessageBox(QStringLiteral("Choose a camera in the list first."));
    return;
  }
  // The flags change before the edit is awaited: their own change is no edit.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  m_editingRow = m_table->indexOfTopLevelItem(item);
  m_editingColumn = column;
  m_table->editItem(item, column);
}

void CDlgMany::OnCellEdited(int row, int column) {
  if (row != m_editingRow || column != m_editingColumn || row < 0 || row >= m_grid.Size()) return;
  QTreeWidgetItem* item = m_table->topLevelItem(row);
  m_editingRow = m_editingColumn = -1;
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const ManyCamera camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
  const QString typed = item->text(column).trimmed();
  inventory::Error error;
  if (column == kManyNameColumn) {
    if (typed == camera.name) return;
    error = typed.isEmpty() ? inventory::Fail(inventory::ErrorKind::Invalid,
                                              QStringLiteral("a camera's name cannot be empty"))
                            : RenameInInventory(camera, typed);
    if (error.ok()) m_grid.SetName(row, typed);
  } else {
    const QStringList groups = ParseGroups(typed);
    if (groups == camera.groups) {
      RedrawRow(row);
      return;
    }
    error = SetGroupsInInventory(camera, groups);
    if (error.ok()) m_grid.SetGroups(row, groups);
  }
  // What the grid shows is what the inventory keeps: a refused change goes back.
  RedrawRow(row);
  FillGroupChoice();
  if (!error.ok())
    AppMessageBox(QStringLiteral("%1 was not changed: %2.")
                      .arg(camera.name.isEmpty() ? camera.ip : camera.name, error.text));
}

void CDlgMany::KeepResults() {
  std::map<int, CardChange> changes;  // by grid row
  for (int row : m_jobRows) {
    const ManyRow& r = m_grid.Rows()[static_cast<size_t>(row)];
    const QString key = ManyInventoryKey(r.camera);
    if (!key.isEmpty() && !r.result.isEmpty()) changes[row] = CardChange{key, {}, r.result, {}, {}};
  }
  // What the job put on the cards and started there, recorded as the command line records it.
  const FleetRequest& request = m_job->Request();
  const std::vector<CameraOutcome> ended = m_job->Ended();
  std::map<uint32_t, inventory::SlotRecord> sent;
  const bool stored = std::any_of(ended.begin(), ended.end(),
                                  [](const CameraOutcome& o) { return !o.uploaded.isEmpty(); });
  for (const UploadEntry& entry : request.uploads)
    if (stored) sent[entry.slot] = SentRecord(entry.file, entry.file);
  for (const CameraOutcome& outcome : ended) {
    const int row = m_jobRows[static_cast<size_t>(outcome.index)];
    const QString key = ManyInventoryKey(m_grid.Rows()[static_cast<size_t>(row)].camera);
    if (key.isEmpty()) continue;
    CardChange change = CardChangeOf(request.command, outcome, key, sent);
    change.result = changes[row].result;
    changes[row] = std::move(change);
  }
  std::vector<CardChange> all;
  for (auto& [row, change] : changes) all.push_back(std::move(change));
  // A result the inventory cannot take is still on the grid and in the report.
  (void)RecordCardChanges(all);
}
