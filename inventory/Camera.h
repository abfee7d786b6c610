// SPDX-License-Identifier: MIT
#pragma once
// One camera as the inventory knows it, what a search reports of one, and the limits that
// keep a hand-edited or hostile file from costing more than a moment to read.
#include <QString>
#include <cstdint>
#include <set>

namespace inventory {

inline constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxCameras = 10000;
inline constexpr int kMaxHostLength = 253;  // the longest DNS name
inline constexpr int kMaxTextLength = 256;  // name, model, firmware, last result (characters)
inline constexpr int kMaxGroupLength = 64;
inline constexpr int kMaxGroupsPerCamera = 64;
inline constexpr uint16_t kDefaultPort = 80;

struct Camera {
  QString name;
  // "00:11:22:33:44:55"; empty for a camera added by address that no search has matched yet.
  QString mac;
  QString host;
  uint16_t port = kDefaultPort;
  QString model;
  QString firmware;
  std::set<QString> groups;
  QString lastSeen;  // UTC, "2026-01-31T12:00:00Z"; empty when never seen by a search
  QString lastResult;
  bool operator==(const Camera&) const = default;
};

// What a search reports of one camera.
struct Sighting {
  QString name;
  QString mac;
  QString host;
  uint16_t port = kDefaultPort;
  QString model;
  QString firmware;
};

// The key an entry is known by: its MAC, or "host:port" while it has none.
QString CameraKey(const Camera& camera);

}  // namespace inventory
