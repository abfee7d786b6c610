// SPDX-License-Identifier: MIT
#pragma once
// Local music files for the tests, in a private temporary folder.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

class MusicFiles {
 public:
  // Writes bytes under name and returns the full path ("" when it cannot).
  QString Write(const QString& name, const QByteArray& bytes);
  QString Folder() const { return m_dir.path(); }
  // Makes a named pipe under name that nobody writes to ("" when it cannot).
  QString NamedPipe(const QString& name);

 private:
  QTemporaryDir m_dir;
};

// n bytes that differ from position to position, so a shifted or cut copy shows.
QByteArray PatternBytes(qsizetype n, int seed = 1);
QByteArray ReadWhole(const QString& path);

// The multipart body for slot file name and file bytes, laid out by offset.
QByteArray ExpectedUploadBody(const QByteArray& slotName, const QByteArray& file);

// Runs call on a thread of its own. When it is still running after ten seconds
// (blocked opening pipe), a writer opens and closes the pipe so that it ends.
// True when it ended by itself.
bool EndsWithoutAWriter(const QString& pipe, const std::function<void()>& call);
