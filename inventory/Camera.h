// SPDX-License-Identifier: MIT
#pragma once
// One camera as the inventory knows it, what a search reports of one, and the limits that
// keep a hand-edited or hostile file from costing more than a moment to read.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "inventory/CameraHealth.h"

namespace inventory {

inline constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxCameras = 10000;
inline constexpr int kMaxHostLength = 253;  // the longest DNS name
inline constexpr int kMaxTextLength = 256;  // name, model, firmware, last result (characters)
inline constexpr int kMaxGroupLength = 64;
inline constexpr int kMaxGroupsPerCamera = 64;
inline constexpr int kMaxRtspLength = 2048;  // a stream camera's URL (characters)
inline constexpr int kMaxPathLength = 4096;  // a credentials file's path, as PATH_MAX
inline constexpr uint16_t kDefaultPort = 80;
inline constexpr uint32_t kRecordedSlots = 5;  // the card's music slots, as music/ numbers them

// The loudness offset a camera or group may take, in dB, applied when a sound is prepared.
inline constexpr int kMinLoudnessOffset = -6;
inline constexpr int kMaxLoudnessOffset = 6;

// What Sonvelle put into one slot of a camera's card.
struct SlotRecord {
  QString source;                  // the name of the file it came from, without its folder
  QString sha256;                  // of the bytes sent, in lower-case hex
  int64_t durationMs = 0;          // 0 when the sound's length is unknown
  std::optional<double> loudness;  // LUFS, when Sonvelle prepared the sound
  QString when;                    // UTC, as lastSeen
  bool operator==(const SlotRecord&) const = default;
};

// The slot Sonvelle last started on a camera; slot 0 when none plays as far as it knows.
struct StartedRecord {
  uint32_t slot = 0;
  QString when;            // UTC, as lastSeen
  int64_t durationMs = 0;  // the slot's sound, from what was uploaded; 0 when unknown
  bool operator==(const StartedRecord&) const = default;
};

// What Sonvelle keeps of a camera beyond what a search tells: a search never changes it.
struct CameraRecord {
  int loudnessOffset = 0;
  std::map<uint32_t, SlotRecord> onCard;  // by slot number
  StartedRecord started;
  // Members a newer writer added, key and compact JSON value, written back as they were read.
  std::vector<std::pair<QString, QByteArray>> others;
  bool operator==(const CameraRecord&) const = default;
};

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
  CameraRecord record;
  HealthRecord health;  // what the health checks last learnt
  // A stream camera is reached live at this rtsp:// URL instead of by its card's slots; empty
  // for a slot camera. The URL never holds credentials: they come from credentialsFile (an
  // absolute path to a file of mode 0600), or from the environment when that is empty.
  QString rtsp;
  QString credentialsFile;
  bool operator==(const Camera&) const = default;
};

inline bool IsStreamCamera(const Camera& camera) { return !camera.rtsp.isEmpty(); }

// What a search reports of one camera.
struct Sighting {
  QString name;
  QString mac;
  QString host;
  uint16_t port = kDefaultPort;
  QString model;
  QString firmware;
};

// The key an entry is known by: its MAC, or while it has none "host:port" (a slot camera) or
// its URL (a stream camera).
QString CameraKey(const Camera& camera);

}  // namespace inventory
