// SPDX-License-Identifier: MIT
#pragma once
// What the health checks last learnt of a camera, as the inventory keeps it: the state, why the
// last check failed, since when the state holds and how many checks failed in a row.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace inventory {

enum class HealthState { Unknown, Online, Offline };

struct HealthRecord {
  HealthState state = HealthState::Unknown;
  QString cause;     // of the last failed check ("refused", "status 500"); empty after a good one
  QString since;     // UTC, as lastSeen: when the state began; empty while unknown
  int failures = 0;  // checks failed in a row
  bool operator==(const HealthRecord&) const = default;
};

inline constexpr int kMaxFailuresKept = 1000000;

// "unknown", "online", "offline".
const char* HealthStateName(HealthState state);
bool HealthStateFromName(const QString& name, HealthState* state);

// The keys a camera object keeps them under: state, cause, since, failures.
bool IsHealthKey(const QString& key);
// Empty when the object's health keys (all optional) are sound, else why not.
QString HealthFromJson(const QJsonObject& object, HealthRecord* health);
// ",\"state\":...,\"cause\":...,\"since\":...,\"failures\":N" after a camera's other members;
// nothing for a camera never checked unless always is set (a listing shows every state).
QByteArray HealthToJson(const HealthRecord& health, bool always);

}  // namespace inventory
