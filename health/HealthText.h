// SPDX-License-Identifier: MIT
#pragma once
// A camera's state in a few words for a person: "online", "offline: refused since 10:42",
// "online (2 failed: no answer)", "unknown". Times are local; a day other than today's is named.
#include <QDateTime>
#include <QString>

#include "inventory/CameraHealth.h"

namespace health {

QString HealthText(const inventory::HealthRecord& health,
                   const QDateTime& now = QDateTime::currentDateTime());

}  // namespace health
