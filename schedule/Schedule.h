// SPDX-License-Identifier: MIT
#pragma once
// A timed sound: which cameras, when, and what they do. The same fields are what the units
// hold, so a schedule read back from its unit compares equal to the one written.
#include <QString>
#include <QStringList>
#include <variant>

#include "res/Limits.h"
#include "schedule/ScheduleStatus.h"

namespace schedule {

// Plays a slot; with stopAfterSeconds > 0 the cameras are told to stop that long after.
struct PlayAction {
  int slot = 1;
  int stopAfterSeconds = 0;
  bool operator==(const PlayAction&) const = default;
};

// Speaks a text on the cameras; empty voice and slot 0 leave the choice to sonvelle-cli.
struct AnnounceAction {
  QString text;
  QString voice;
  bool chime = false;
  int repeat = 1;
  int slot = 0;
  bool operator==(const AnnounceAction&) const = default;
};

using ScheduleAction = std::variant<PlayAction, AnnounceAction>;

struct Schedule {
  QString name;      // 1..64 of [A-Za-z0-9_-]; the units are sonvelle-NAME.timer/.service
  QString calendar;  // systemd OnCalendar= syntax, as given
  // Camera words as sonvelle-cli takes them, in pairs: "--camera" X (name:N, mac:M or
  // HOST[:PORT]) or "--group" G.
  QStringList cameras;
  ScheduleAction action;
  // A run that starts more than this late (the machine was off at its time) is skipped.
  int catchUpSeconds = 300;
  // "NAME=VALUE" for the service's commands: the files of the inventory and of the settings
  // (targets, the receive time-out) by absolute path, so that the timer finds the same ones
  // as the shell that added the schedule; never a credential.
  QStringList environment = {};
  bool operator==(const Schedule&) const = default;
};

inline constexpr int kMaxNameLength = 64;
inline constexpr int kMaxStopAfterSeconds = 24 * 60 * 60;
// As many sayings as an announcement takes.
inline constexpr int kMaxRepeat = kMaxAnnounceRepeat;
// In bytes of UTF-8, as every front end measures an announcement (res/TextRules.h).
inline constexpr int kMaxTextLength = int(kMaxAnnounceTextBytes);
inline constexpr int kMaxVoiceLength = 40;
inline constexpr int kDefaultCatchUpSeconds = 300;
// A start within a few seconds of its time is never judged late; an hour is the most a
// timed sound may come after its time.
inline constexpr int kMinCatchUpSeconds = 10;
inline constexpr int kMaxCatchUpSeconds = 60 * 60;

// The variables a schedule's service may be given, and whether each holds an absolute path.
struct EnvironmentKey {
  const char16_t* name;
  bool path;
};
inline constexpr EnvironmentKey kEnvironmentKeys[] = {
    {u"SONVELLE_INVENTORY_FILE", true},
    {u"SONVELLE_REGISTRY_FILE", true},
    {u"SONVELLE_DISCOVERY_ADDRS", false},
    {u"SONVELLE_DISCOVERY_PORT", false},
};

ScheduleStatus CheckName(const QString& name);
// The calendar's own shape only (no control characters, no leading '-'); systemd-analyze
// judges the rest.
ScheduleStatus CheckCalendarText(const QString& calendar);
ScheduleStatus CheckCameras(const QStringList& cameras);
ScheduleStatus CheckAction(const ScheduleAction& action);
ScheduleStatus CheckCatchUp(int seconds);
// Each entry a known NAME once, with a value free of control characters; paths absolute.
ScheduleStatus CheckEnvironment(const QStringList& environment);
// Name, calendar text, cameras, action, catch-up and environment, in that order; the first
// refusal is returned.
ScheduleStatus CheckSchedule(const Schedule& schedule);

// The action as option words of `sonvelle-cli schedule add` (--play K [--stop-after S], or
// --announce TEXT [--voice L] [--chime] [--repeat N] [--slot K]), and back.
QStringList ActionWords(const ScheduleAction& action);
ScheduleStatus ParseActionWords(const QStringList& words, ScheduleAction* action);

// One line for people: "play slot 2, stop after 30 s" or "announce \"Closing time\" ...".
QString DescribeAction(const ScheduleAction& action);

}  // namespace schedule
