// SPDX-License-Identifier: MIT
#pragma once
// The cameras a fleet command serves: --camera (repeated), --cameras FILE and the cameras a
// search found, each camera once, in the order first named.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include "fleet/CameraAddress.h"

class CameraSet {
 public:
  // False when the set already holds it (the host compared without regard to case).
  bool Add(const CameraAddress& camera);
  const QList<CameraAddress>& Cameras() const { return m_cameras; }
  qsizetype Size() const { return m_cameras.size(); }

  // A line that names a camera of the inventory (name:, mac:, group:), kept for the caller to
  // look up; where is "SOURCE, line N" for its messages.
  struct Reference {
    QString text;
    QString where;
  };
  void AddReference(const QString& text, const QString& where) {
    m_references.append({text, where});
  }
  const QList<Reference>& References() const { return m_references; }

 private:
  QSet<QString> m_keys;
  QList<CameraAddress> m_cameras;
  QList<Reference> m_references;
};

// A cameras file's text: one HOST[:PORT] a line; '#' starts a comment that runs to the end of
// the line; blank lines and blanks around an address are ignored; LF or CR LF endings. False,
// with "SOURCE, line N: why", at the first line that is no address. A line that begins with
// name:, mac: or group: is one of the set's references instead.
bool ParseCameraList(const QByteArray& text, const QString& source, CameraSet* into,
                     QString* error);
// Reads a cameras file ("-": standard input) and parses it into the set.
bool ReadCameraList(const QString& file, CameraSet* into, QString* error);
