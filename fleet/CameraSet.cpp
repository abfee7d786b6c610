// SPDX-License-Identifier: MIT
#include "fleet/CameraSet.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fleet/ShownText.h"

namespace {

// A list of thousands of cameras is a few hundred KiB; anything far larger is no such list.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
// A host name has at most 253 characters; with ":65535" after it no line is longer.
constexpr qsizetype kMaxHostLength = 253;
constexpr qsizetype kMaxLineLength = kMaxHostLength + 6;

}  // namespace

bool CameraSet::Add(const CameraAddress& camera) {
  const QString key = QStringLiteral("%1:%2").arg(camera.host.toLower()).arg(camera.port);
  if (m_keys.contains(key)) return false;
  m_keys.insert(key);
  m_cameras.append(camera);
  return true;
}

bool ParseCameraList(const QByteArray& text, const QString& source, CameraSet* into,
                     QString* error) {
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QByteArray bytes = lines[n];
    if (const qsizetype hash = bytes.indexOf('#'); hash >= 0) bytes.truncate(hash);
    const QString line = QString::fromLocal8Bit(bytes).trimmed();
    if (line.isEmpty()) continue;
    const QString where = QStringLiteral("%1, line %2: ").arg(source).arg(n + 1);
    // Not echoed: a line of a megabyte would flood the terminal to say it is wrong.
    if (line.size() > kMaxLineLength) {
      *error = where + QStringLiteral(
                           "%1 characters, longer than any HOST[:PORT] can be "
                           "(a host name has at most %2)")
                           .arg(line.size())
                           .arg(kMaxHostLength);
      return false;
    }
    if (line.startsWith(QLatin1String("name:")) || line.startsWith(QLatin1String("mac:")) ||
        line.startsWith(QLatin1String("group:"))) {
      into->AddReference(line, where.chopped(2));
      continue;
    }
    for (const QChar c : line) {
      // Two words, or a control character, are no address: say so rather than guess.
      if (c.isSpace() || !c.isPrint()) {
        *error = where + QStringLiteral("'%1' is not HOST[:PORT]").arg(ShownText(line));
        return false;
      }
    }
    CameraAddress camera;
    QString why;
    if (!ParseCameraAddress(line, &camera, &why)) {
      *error = where + why;
      return false;
    }
    into->Add(camera);
  }
  return true;
}

bool ReadCameraList(const QString& file, CameraSet* into, QString* error) {
  const bool standardInput = file == QLatin1String("-");
  const QString source = standardInput ? QStringLiteral("--cameras - (standard input)")
                                       : QStringLiteral("--cameras '%1'").arg(ShownText(file));
  QFile input;
  bool opened = false;
  int why = EISDIR;
  if (standardInput) {
    opened = input.open(stdin, QIODevice::ReadOnly);
    why = errno;
  } else if (!QFileInfo(file).isDir()) {
    input.setFileName(file);
    errno = 0;
    opened = input.open(QIODevice::ReadOnly);
    why = errno;
  }
  if (!opened) {
    *error = QStringLiteral("%1: cannot be read").arg(source);
    *error += QStringLiteral(" (%1)").arg(why != 0 ? QString::fromLocal8Bit(std::strerror(why))
                                                   : input.errorString());
    return false;
  }
  // Read to the end: a pipe hands its bytes over in pieces.
  QByteArray text;
  for (;;) {
    const QByteArray piece = input.read(kMaxListBytes + 1 - text.size());
    if (piece.isEmpty()) break;
    text += piece;
    if (text.size() > kMaxListBytes) break;
  }
  if (text.size() > kMaxListBytes) {
    *error = QStringLiteral("%1: larger than %2 MiB; no camera list is that long")
                 .arg(source)
                 .arg(kMaxListBytes / (1024 * 1024));
    return false;
  }
  if (input.error() != QFileDevice::NoError) {
    *error = QStringLiteral("%1: cannot be read (%2)").arg(source, input.errorString());
    return false;
  }
  return ParseCameraList(text, source, into, error);
}
