// SPDX-License-Identifier: MIT
// A cameras file of any bytes: the reader takes it or refuses it with a message that names
// the line, and every camera it took is a host it would reach, each named once.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "fleet/CameraSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CameraSet set;
  QString error;
  const bool ok = ParseCameraList(text, QStringLiteral("fuzz"), &set, &error);
  if (ok != error.isEmpty()) std::abort();
  if (!ok && !error.startsWith(QStringLiteral("fuzz, line "))) std::abort();
  QSet<QString> seen;
  for (const CameraAddress& camera : set.Cameras()) {
    if (camera.host.isEmpty() || camera.port == 0 || camera.host.startsWith(u'-')) std::abort();
    for (const QChar c : camera.host)
      if (c.isSpace() || !c.isPrint() || c == u'/' || c == u'@' || c == u':' || c == u'#')
        std::abort();
    const QString key = camera.host.toLower() + u':' + QString::number(camera.port);
    if (seen.contains(key)) std::abort();
    seen.insert(key);
  }
  return 0;
}
