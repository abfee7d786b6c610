// SPDX-License-Identifier: MIT
#pragma once
// The head office's view of every site from the broker's retained messages: each agent's status
// and each camera's state, read field by field as outside input (bounded sizes, checked types),
// shown as a table whose text goes through ShownText, or as one JSON document.
#include <QByteArray>
#include <QString>
#include <map>

inline constexpr qsizetype kMaxSiteStatusBytes = 64;
inline constexpr qsizetype kMaxCameraStateBytes = 8192;
inline constexpr qsizetype kMaxStateFieldChars = 256;
inline constexpr size_t kMaxSitesCameras = 10000;

struct SiteCamera {
  QString name, mac, address, state, cause, since, lastSeen, lastResult;
  QString problem;  // why its state could not be read; the other fields are then empty
};

struct SiteSeen {
  QString status;                         // "online", "offline", or empty when the agent never said
  std::map<QString, SiteCamera> cameras;  // by key
};

class SitesView {
 public:
  // Takes one message of sonvelle/+/status or sonvelle/+/camera/+/state; false, with why, when
  // it is not one of those (its topic or its size).
  bool Take(const QString& topic, const QByteArray& payload, QString* why);
  const std::map<QString, SiteSeen>& Sites() const { return m_sites; }
  QString Table() const;
  QByteArray Json() const;

 private:
  std::map<QString, SiteSeen> m_sites;
  size_t m_cameras = 0;
};

// Reads a camera's state; the result's problem says what was off.
SiteCamera ReadCameraState(const QByteArray& payload);
