// SPDX-License-Identifier: MIT
#pragma once
// One camera as a JSON object, the same in the inventory file and in a JSON export: keys name,
// mac, host, port, model, firmware, groups (array), last_seen, last_result, in that order.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include "inventory/Camera.h"

namespace inventory {

// Empty when the value is a camera (checked as CheckCamera does), else why not. Unknown keys
// are refused: a reader that dropped them would lose what a newer writer kept there.
QString CameraFromJson(const QJsonValue& value, Camera* camera);
// Compact, on one line, keys in the order above.
QByteArray CameraToJson(const Camera& camera);
// A string as a JSON string literal, quotes included.
QByteArray JsonString(const QString& text);

}  // namespace inventory
