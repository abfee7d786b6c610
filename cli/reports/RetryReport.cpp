// SPDX-License-Identifier: MIT
#include "cli/reports/RetryReport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A report holds a row per camera; one of thousands of cameras is a few MiB at most.
constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;

}  // namespace

bool ReadRetryReport(const QString& file, QStringList* cameras, QString* error) {
  const QString source = QStringLiteral("--retry '%1'").arg(file);
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("%1: cannot be read (%2)").arg(source, input.errorString());
    return false;
  }
  // Reads one byte past the limit, so a file of exactly the limit is accepted and a longer one is
  // noticed without loading all of it.
  const QByteArray text = input.read(kMaxReportBytes + 1);
  if (text.size() > kMaxReportBytes) {
    *error = QStringLiteral("%1: larger than %2 MiB; no report is that long")
                 .arg(source)
                 .arg(kMaxReportBytes / (1024 * 1024));
    return false;
  }
  // Collected apart and handed over only at the end, so the caller's list is untouched when a line
  // is refused.
  QStringList found;
  const QList<QByteArray> lines = text.split('\n');
  // Blank lines are skipped but still counted, so the number in the message is the line's place in
  // the file.
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QByteArray line = lines[n].trimmed();
    if (line.isEmpty()) continue;
    // Text that does not parse gives an empty object, which the check for "camera" below then
    // refuses.
    const QJsonObject row = QJsonDocument::fromJson(line).object();
    const QJsonValue camera = row.value(QLatin1String("camera"));
    if (!camera.isString() || camera.toString().isEmpty() ||
        !row.contains(QLatin1String("error"))) {
      *error = QStringLiteral("%1, line %2: not a row that --json printed").arg(source).arg(n + 1);
      return false;
    }
    // A null error marks a row that succeeded, so that camera is not retried.
    if (row.value(QLatin1String("error")).isNull()) continue;
    const QString mac = row.value(QLatin1String("mac")).toString();
    found.append(mac.isEmpty() ? camera.toString() : QStringLiteral("mac:") + mac);
  }
  *cameras = found;
  return true;
}
