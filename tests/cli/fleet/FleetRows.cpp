// SPDX-License-Identifier: MIT
#include "tests/cli/fleet/FleetRows.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

// Turns a run's output into JSON rows keyed by camera, and builds the cameras files that such runs
// read. CameraLines spells each camera through CameraOf, so the lines written match the names a
// test gets from it. The checks are EXPECTs, which record a failure and carry on, so callers get a
// result back even then.
std::map<std::string, QJsonObject> RowsByCamera(const QByteArray& out) {
  std::map<std::string, QJsonObject> rows;
  for (const QByteArray& line : out.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    EXPECT_TRUE(document.isObject()) << line.constData();
    const std::string camera = document.object()["camera"].toString().toStdString();
    // Checked before the assignment below, which would silently replace the first row.
    EXPECT_EQ(rows.count(camera), 0u) << "two rows for " << camera;
    rows[camera] = document.object();
  }
  return rows;
}

std::string CameraOf(const sonvelle::test::CamSimProcess& sim, size_t index) {
  return sim.Host(index) + ":" + std::to_string(sim.Port(index));
}

QByteArray CameraLines(const sonvelle::test::CamSimProcess& sim) {
  QByteArray text;
  for (size_t i = 0; i < sim.Count(); ++i)
    text += QByteArray::fromStdString(CameraOf(sim, i)) + '\n';
  return text;
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& text) {
  const QString path = folder + u'/' + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  EXPECT_EQ(file.write(text), text.size());
  return path;
}
