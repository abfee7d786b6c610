// SPDX-License-Identifier: MIT
#pragma once
// Points this test process's inventory at a file of its own, so tests running in parallel
// never share cameras or touch the user's.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

#include "inventory/Camera.h"

class PrivateInventory {
 public:
  PrivateInventory() : m_previous(qgetenv("SONVELLE_INVENTORY_FILE")) {
    m_hadPrevious = qEnvironmentVariableIsSet("SONVELLE_INVENTORY_FILE");
    m_path = m_dir.path() + QStringLiteral("/cameras.json");
    ::setenv("SONVELLE_INVENTORY_FILE", QFile::encodeName(m_path).constData(), 1);
  }
  ~PrivateInventory() {
    if (m_hadPrevious)
      ::setenv("SONVELLE_INVENTORY_FILE", m_previous.constData(), 1);
    else
      ::unsetenv("SONVELLE_INVENTORY_FILE");
  }
  PrivateInventory(const PrivateInventory&) = delete;
  PrivateInventory& operator=(const PrivateInventory&) = delete;

  const QString& path() const { return m_path; }
  QString folder() const { return m_dir.path(); }

  QByteArray Read() const {
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  bool Write(const QByteArray& bytes) const {
    QFile f(m_path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  }

 private:
  QByteArray m_previous;
  bool m_hadPrevious = false;
  QTemporaryDir m_dir;
  QString m_path;
};

// A search result for the camera with MAC 00:00:00:00:00:<n> in hex.
inline inventory::Sighting SeenCamera(int n, const QString& host, uint16_t port = 80) {
  inventory::Sighting seen;
  seen.name = QStringLiteral("cam-%1").arg(n);
  seen.mac = QStringLiteral("00:00:00:00:%1:%2")
                 .arg(n >> 8, 2, 16, QLatin1Char('0'))
                 .arg(n & 0xff, 2, 16, QLatin1Char('0'))
                 .toUpper();
  seen.host = host;
  seen.port = port;
  seen.model = QStringLiteral("SC-100");
  seen.firmware = QStringLiteral("1.2.3");
  return seen;
}
