// SPDX-License-Identifier: MIT
#pragma once
// One camera as a JSON object, the same in the inventory file and in a JSON export: keys name,
// mac, host, port, model, firmware, groups (array), last_seen, last_result, in that order; then,
// once a health check has run, state, cause, since and failures; then, when they hold
// something, loudness_offset, slots ({"N": {source, sha256, duration_ms,
// loudness, when}}) and started ({slot, when, duration_ms}); then the keys a newer writer
// added, as they were read.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include "inventory/Camera.h"

namespace inventory {

// Empty when the value is a camera (checked as CheckCamera does), else why not. The inventory
// keeps unknown keys in the camera's record, so that a rewrite never loses what a newer writer
// put there; an import refuses them, since there a key nobody reads is a mistake to name.
enum class UnknownKeys { Keep, Refuse };
QString CameraFromJson(const QJsonValue& value, Camera* camera,
                       UnknownKeys unknown = UnknownKeys::Keep);
// Compact, on one line, keys in the order above.
// With health, the health keys even for a camera never checked (a listing shows every state).
QByteArray CameraToJson(const Camera& camera, bool withHealth = false);
// A string as a JSON string literal, quotes included.
QByteArray JsonString(const QString& text);

}  // namespace inventory
