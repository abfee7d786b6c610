// SPDX-License-Identifier: MIT
// The page's log of what was done on each camera: a line per camera as each job's outcome
// comes, "View log..." to read it and "Save log..." to keep it as CSV.
#include <QFileInfo>
#include <QPushButton>

#include "app/DlgMany.h"
#include "inventory/CameraFields.h"
#include "platform/ui/DialogSeam.h"

using namespace platform::ui;

namespace {

const char* const kCsvFilters[] = {"CSV file (*.csv)", "All files(*.*)"};

QString SlotName(uint32_t slot) { return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0')); }

QString ActionText(const FleetRequest& request) {
  switch (request.command) {
    case FleetCommand::List: return QStringLiteral("list");
    case FleetCommand::Play: return QStringLiteral("play slot %1").arg(SlotName(request.playSlot));
    case FleetCommand::Stop: return QStringLiteral("stop");
    case FleetCommand::Upload: {
      QStringList parts;
      for (const UploadEntry& entry : request.uploads)
        parts << QStringLiteral("upload %1 to slot %2")
                     .arg(QFileInfo(entry.file).fileName(), SlotName(entry.slot));
      return parts.join(QStringLiteral("; "));
    }
  }
  return QString();
}

}  // namespace

void CDlgMany::MakeLogButtons() {
  const struct {
    const char* name;
    const char* text;
    const char* tip;
    void (CDlgMany::*run)();
  } buttons[] = {
      {"viewLog", "View log...", "What was done on each camera since the page opened",
       &CDlgMany::OnViewLog},
      {"saveLog", "Save log...", "Save the log as a CSV file", &CDlgMany::OnSaveLog},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setAccessibleName(button->text());
    button->setToolTip(QString::fromUtf8(b.tip));
    button->setAccessibleDescription(button->toolTip());
    button->setAutoDefault(false);
    const auto run = b.run;
    QObject::connect(button, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
  }
}

void CDlgMany::LogOutcome(int row, const CameraOutcome& outcome) {
  const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
  const bool succeeded = outcome.end == CameraOutcome::End::Succeeded;
  QString result = outcome.detail;
  if (!succeeded && !outcome.error.isEmpty() && !result.contains(outcome.error))
    result = result.isEmpty() ? outcome.error : result + QStringLiteral(": ") + outcome.error;
  m_log.Add({inventory::NowUtc(), camera.name, camera.ip, ActionText(m_job->Request()), result});
}

void CDlgMany::LogSkipped(int row, const FleetRequest& request, const QString& why) {
  const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
  m_log.Add({inventory::NowUtc(), camera.name, camera.ip, ActionText(request), why});
}

void CDlgMany::OnViewLog() { ShowManyLog(this, m_log); }

QString CDlgMany::AskCsvPath(const QString& title, const QString& initialName) {
  FileOpenRequest request;
  request.owner = this;
  request.title = title;
  for (const char* filter : kCsvFilters) request.filters.append(QString::fromUtf8(filter));
  request.defaultSuffix = QStringLiteral("csv");
  request.initialName = initialName;
  QString path;
  return GetSaveFileName(request, &path) ? path : QString();
}

void CDlgMany::OnSaveLog() {
  const QString path = AskCsvPath(QStringLiteral("Save log"), QStringLiteral("cameras-log.csv"));
  if (path.isEmpty()) return;
  // Written whole or not at all: a failed save (a full disk) leaves no file, or the old one.
  if (const QString why = WriteWholeFile(path, m_log.Csv()); !why.isEmpty())
    AppMessageBox(QStringLiteral("The log could not be written to '%1': %2").arg(path, why));
}
