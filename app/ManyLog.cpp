// SPDX-License-Identifier: MIT
#include "app/ManyLog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "discovery/ReportListStyle.h"
#include "inventory/CsvText.h"
#include "platform/store/owned_file.h"

// Turns the collected log lines into CSV or a modal list, and writes bytes to a file for saving.
// The headings here serve both forms, so their order must match the order in which Csv and
// ShowManyLog lay out a line's fields.
QStringList ManyLog::Headers() {
  return {QStringLiteral("Time"), QStringLiteral("Camera"), QStringLiteral("IP address"),
          QStringLiteral("Action"), QStringLiteral("Result")};
}

QByteArray ManyLog::Csv() const {
  QString text = inventory::CsvRecordString(Headers());
  for (const ManyLogLine& l : m_lines)
    text += inventory::CsvRecordString({l.time, l.camera, l.address, l.action, l.result});
  return text.toUtf8();
}

// Blocks in exec until the dialog is closed, so the log is read only while the caller's reference
// holds. The dialog lives on the stack and owns its layout, list and buttons, which go with it.
void ShowManyLog(QWidget* owner, const ManyLog& log) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("manyLog"));
  dialog.setWindowTitle(QStringLiteral("Log"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QTreeWidget(&dialog);
  list->setAccessibleName(QStringLiteral("Log"));
  list->setToolTip(QStringLiteral("What was done on each camera, oldest first"));
  discovery::ApplyReportListStyle(list);
  list->setHeaderLabels(ManyLog::Headers());
  list->setRootIsDecorated(false);
  for (const ManyLogLine& l : log.Lines())
    list->addTopLevelItem(new QTreeWidgetItem({l.time, l.camera, l.address, l.action, l.result}));
  list->header()->setStretchLastSection(true);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  if (QPushButton* close = buttons->button(QDialogButtonBox::Close)) {
    close->setAccessibleName(close->text());
    close->setToolTip(QStringLiteral("Close the log"));
  }
  // A Close button has the reject role, so pressing it emits rejected and not accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(760, 360);
  dialog.exec();
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes) {
  namespace owned = platform::owned_file;
  owned::Place place;
  owned::Outcome done =
      owned::Locate(QFile::encodeName(path).toStdString(), {false, false}, &place);
  // The replacement is tried only once the path has been located. Either step leaves its outcome
  // in done, so the text returned below comes from the one that failed.
  if (done.ok())
    done =
        owned::ReplaceWhole(place.file, std::string_view(bytes.constData(), size_t(bytes.size())),
                            owned::Mode::KeepOrUsual);
  return done.ok() ? QString() : QString::fromLocal8Bit(done.text.c_str());
}
