#pragma once
// Local music files for the tests, in a private temporary folder.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class MusicFiles {
 public:
  // Writes bytes under name and returns the full path ("" when it cannot).
  QString Write(const QString& name, const QByteArray& bytes);
  QString Folder() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
};

// n bytes that differ from position to position, so a shifted or cut copy shows.
QByteArray PatternBytes(qsizetype n, int seed = 1);
QByteArray ReadWhole(const QString& path);

// The multipart body for slot file name and file bytes, laid out by offset.
QByteArray ExpectedUploadBody(const QByteArray& slotName, const QByteArray& file);
