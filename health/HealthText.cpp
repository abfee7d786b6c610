// SPDX-License-Identifier: MIT
#include "health/HealthText.h"

namespace health {

namespace {

// Gives an empty string when the time does not parse as ISO, so the caller can append the result
// unconditionally.
QString SinceText(const QString& since, const QDateTime& now) {
  const QDateTime when = QDateTime::fromString(since, Qt::ISODate);
  if (!when.isValid()) return {};
  const QDateTime local = when.toLocalTime();
  // Both dates are compared in local time, since the UTC day can differ: at UTC+2, 23:30Z on the
  // 4th is 01:30 on the 5th.
  const bool today = local.date() == now.toLocalTime().date();
  return QStringLiteral(" since ") +
         local.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

QString HealthText(const inventory::HealthRecord& health, const QDateTime& now) {
  using inventory::HealthState;
  switch (health.state) {
    case HealthState::Offline: {
      const QString cause =
          health.cause.isEmpty() ? QString() : QStringLiteral(": ") + health.cause;
      return QStringLiteral("offline") + cause + SinceText(health.since, now);
    }
    case HealthState::Online:
      // The count is filled in before the cause, so a percent sign in the cause text is never
      // taken for a placeholder.
      if (health.failures > 0)
        return QStringLiteral("online (%1 failed: %2)").arg(health.failures).arg(health.cause);
      return QStringLiteral("online");
    case HealthState::Unknown:
      if (health.failures > 0)
        return QStringLiteral("unknown (%1 failed: %2)").arg(health.failures).arg(health.cause);
      break;
  }
  return QStringLiteral("unknown");
}

}  // namespace health
