// SPDX-License-Identifier: MIT
#include "inventory/CameraHealth.h"

#include <QDateTime>
#include <QJsonValue>
#include <algorithm>
#include <iterator>

#include "inventory/Camera.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"

namespace inventory {

namespace {

// Converts a camera's health record to and from the JSON members stored directly in the camera's
// object. HealthFromJson starts from a default record, overrides it with the keys that are present
// and hands it over only when all of them are sound. HealthToJson writes the members back as a
// fragment to append. The state names are indexed by the enumerator's value, so their order must
// follow HealthState.
constexpr const char* kStateNames[] = {"unknown", "online", "offline"};
// CameraJson asks IsHealthKey which keys are known; a key read below but missing here would be
// refused as unknown or kept as a foreign member.
constexpr const char* kHealthKeys[] = {"state", "cause", "since", "failures"};

}  // namespace

const char* HealthStateName(HealthState state) { return kStateNames[static_cast<int>(state)]; }

bool HealthStateFromName(const QString& name, HealthState* state) {
  for (int i = 0; i < static_cast<int>(std::size(kStateNames)); ++i) {
    if (name == QLatin1String(kStateNames[i])) {
      *state = static_cast<HealthState>(i);
      return true;
    }
  }
  return false;
}

bool IsHealthKey(const QString& key) {
  return std::find_if(std::begin(kHealthKeys), std::end(kHealthKeys), [&](const char* known) {
           return key == QLatin1String(known);
         }) != std::end(kHealthKeys);
}

QString HealthFromJson(const QJsonObject& object, HealthRecord* health) {
  HealthRecord out;
  const QJsonValue state = object.value(QLatin1String("state"));
  // An absent state stays Unknown, but a present one must be a string with one of the three names;
  // null is refused.
  if (!state.isUndefined() &&
      !(state.isString() && HealthStateFromName(state.toString(), &out.state)))
    return QStringLiteral("state is none of unknown, online and offline");
  const QJsonValue cause = object.value(QLatin1String("cause"));
  if (!cause.isUndefined()) {
    if (!cause.isString() || cause.toString().size() > kMaxTextLength ||
        cause.toString().contains(QChar(0)) || !cause.toString().isValidUtf16())
      return QStringLiteral("cause is no text of up to %1 characters").arg(kMaxTextLength);
    out.cause = cause.toString();
  }
  const QJsonValue since = object.value(QLatin1String("since"));
  if (!since.isUndefined()) {
    if (!since.isString()) return QStringLiteral("since is not a string");
    out.since = since.toString();
    if (!out.since.isEmpty()) {
      const QDateTime when = QDateTime::fromString(out.since, Qt::ISODate);
      if (!when.isValid() || out.since.size() > 40)
        return QStringLiteral("since '%1' is no ISO 8601 time").arg(out.since);
      // Brought to the same UTC form as lastSeen, whatever offset it was written with.
      out.since = UtcText(when);
    }
  }
  const QJsonValue failures = object.value(QLatin1String("failures"));
  if (!failures.isUndefined()) {
    const double number = failures.toDouble(-1);
    // The range is tested before int(number), so the conversion cannot overflow. 2.5 fails because
    // int gives 2.
    if (!failures.isDouble() || number < 0 || number > kMaxFailuresKept || number != int(number))
      return QStringLiteral("failures is no whole number from 0 to %1").arg(kMaxFailuresKept);
    out.failures = int(number);
  }
  *health = out;
  return {};
}

QByteArray HealthToJson(const HealthRecord& health, bool always) {
  // A default record can be left out without loss, since HealthFromJson gives the same defaults
  // for absent keys.
  if (!always && health == HealthRecord{}) return {};
  return ",\"state\":" + JsonString(QLatin1String(HealthStateName(health.state))) +
         ",\"cause\":" + JsonString(health.cause) + ",\"since\":" + JsonString(health.since) +
         ",\"failures\":" + QByteArray::number(health.failures);
}

}  // namespace inventory
