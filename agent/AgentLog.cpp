// SPDX-License-Identifier: MIT
#include "agent/AgentLog.h"

#include <cstdio>
#include <mutex>

namespace agent {

// Builds the complete line, such as "<4>text", before taking the lock, so the mutex covers only
// the write and flush that keep two threads' lines apart.
void Log(LogLevel level, const QString& text) {
  static std::mutex mutex;
  QString line = text;
  line.replace(u'\n', u' ').replace(u'\r', u' ');
  const QByteArray bytes =
      QStringLiteral("<%1>%2\n").arg(static_cast<int>(level)).arg(line).toUtf8();
  const std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

}  // namespace agent
