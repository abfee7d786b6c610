// SPDX-License-Identifier: MIT
#pragma once
// What Home Assistant and the head office read of a site: each camera's retained state, and the
// retained discovery configs that make a device of each camera (siren, announcement, stop,
// connectivity, last result) and of each group and the site (siren, announcement, stop). Every
// command topic is one of the agent's own; the templates turn Home Assistant's calls into the
// agent's command JSON.
#include <QByteArray>
#include <QString>
#include <vector>

#include "inventory/Camera.h"

namespace agent {

// Cameras play what is in these slots; the siren's tones are their names.
inline constexpr int kSirenTones = 5;

struct Retained {
  QString topic;
  QByteArray payload;  // empty: the retained message is cleared
  bool operator==(const Retained&) const = default;
};

struct HaNames {
  QString site;
  QString prefix = QStringLiteral("homeassistant");
};

// sonvelle/<site>/camera/<key>/state.
QString CameraStateTopic(const QString& site, const QString& key);
// The key of a camera state topic of the site; empty for any other topic.
QString KeyOfStateTopic(const QString& site, const QString& topic);

// {"name","mac","address","state","cause","since","last_seen","last_result"}; lastResult
// overrides the inventory's when not empty.
QByteArray CameraStateJson(const inventory::Camera& camera, const QString& lastResult = {});

// A discovery node id: letters, digits, '_' and '-' only; any other text gets a short hash of
// itself, so that two group names never share one.
QString NodeId(const QString& text);

// The configs of a camera with a MAC: siren, notify, button, binary_sensor, sensor.
std::vector<Retained> CameraConfigs(const HaNames& names, const inventory::Camera& camera);
// The configs of the device that stands for a group's cameras, and for the whole site.
std::vector<Retained> GroupConfigs(const HaNames& names, const QString& group);
std::vector<Retained> SiteConfigs(const HaNames& names);
// The same topics with empty payloads: Home Assistant removes what they made.
std::vector<Retained> Cleared(std::vector<Retained> configs);

}  // namespace agent
