// SPDX-License-Identifier: MIT
#pragma once
// What the page for many cameras did, camera by camera: a line per camera and job with the
// time, the camera, what was asked and how it went; shown read-only and saved as CSV.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

struct ManyLogLine {
  QString time;  // UTC, "2026-01-31T12:00:00Z"
  QString camera;
  QString address;
  QString action;  // "list", "upload 01.mp3 to slot 1", "play slot 2", "stop"
  QString result;
};

class ManyLog {
 public:
  void Add(ManyLogLine line) { m_lines.push_back(std::move(line)); }
  const std::vector<ManyLogLine>& Lines() const { return m_lines; }
  static QStringList Headers();
  // As inventory/CsvText writes records, headers first.
  QByteArray Csv() const;

 private:
  std::vector<ManyLogLine> m_lines;
};

// Shows the log in a read-only list until the user closes it.
void ShowManyLog(QWidget* owner, const ManyLog& log);
// Empty when the bytes are in place at path, else why not. Written whole or not at all: a
// link is written through to its file; a FIFO or device is refused rather than opened.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);
