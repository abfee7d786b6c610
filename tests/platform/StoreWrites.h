// SPDX-License-Identifier: MIT
#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// Every write of the store puts a new file in place by rename; this counts those renames
// onto the store's name in its folder, from the watch's start.
class StoreWrites {
 public:
  explicit StoreWrites(const QString& path)
      : m_name(QFileInfo(path).fileName().toLocal8Bit()),
        m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0)
      m_watch = ::inotify_add_watch(m_fd, QFileInfo(path).path().toLocal8Bit().constData(),
                                    IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~StoreWrites() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Watching() const { return m_fd >= 0 && m_watch >= 0; }
  int Count() {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && m_name == event->name) ++m_count;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return m_count;
  }

 private:
  QByteArray m_name;
  int m_fd = -1;
  int m_watch = -1;
  int m_count = 0;
};
