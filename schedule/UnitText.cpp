// SPDX-License-Identifier: MIT
#include "schedule/UnitText.h"

#include <QList>

#include "schedule/ExecQuoting.h"

namespace schedule {

namespace {

constexpr char16_t kMarkerKey[] = u"X-Sonvelle-Schedule";
constexpr char16_t kNameKey[] = u"X-Sonvelle-Name";
constexpr char16_t kCalendarKey[] = u"X-Sonvelle-Calendar";
constexpr char16_t kCamerasKey[] = u"X-Sonvelle-Cameras";
constexpr char16_t kActionKey[] = u"X-Sonvelle-Action";
constexpr char16_t kCatchUpKey[] = u"X-Sonvelle-CatchUp";
// Bumped when the fields change meaning, so an older reader can tell.
constexpr char16_t kFormat[] = u"2";
constexpr int kDescriptionLength = 200;

struct UnitEntry {
  QString section;
  QString key;
  QString value;
};

// Sections, keys and values as systemd reads them: '#' and ';' lines are comments, a line
// ending in a backslash goes on in the next one.
QList<UnitEntry> ParseUnit(const QString& text) {
  QList<UnitEntry> entries;
  QString section;
  QString pending;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    line = line.trimmed();
    if (pending.isEmpty() && (line.startsWith(u'#') || line.startsWith(u';'))) continue;
    if (line.endsWith(u'\\')) {
      pending += line.chopped(1) + u' ';
      continue;
    }
    line = pending + line;
    pending.clear();
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      section = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    entries.append({section, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
  }
  return entries;
}

QStringList Values(const QList<UnitEntry>& entries, QStringView section, QStringView key) {
  QStringList values;
  for (const UnitEntry& entry : entries) {
    if (entry.section == section && entry.key == key) values.append(entry.value);
  }
  return values;
}

// Description= takes specifiers but no escapes, and a trailing backslash would join the
// next line: controls become blanks, '%' is doubled, a long text is cut with "...".
QString DescriptionValue(QString text) {
  if (text.size() > kDescriptionLength)
    text = text.left(kDescriptionLength) + QStringLiteral("...");
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = u' ';
  }
  if (text.endsWith(u'\\')) text += u'.';
  return text.replace(u'%', QStringLiteral("%%"));
}

QString Header(const QString& name) {
  return QStringLiteral(
             "# Written by sonvelle-cli schedule; do not edit. Replace it with "
             "\"sonvelle-cli schedule add %1 ...\", delete it with \"sonvelle-cli schedule remove "
             "%1\".\n")
      .arg(name);
}

ScheduleStatus Damaged(const QString& why) {
  return ScheduleStatus::Fail(
      ScheduleError::Damaged,
      QStringLiteral("the schedule's service file cannot be read back: %1").arg(why));
}

// The words of the one value of a key of [Unit].
bool UnitWords(const QList<UnitEntry>& entries, QStringView key, QStringList* words,
               QString* error) {
  const QStringList values = Values(entries, u"Unit", key);
  if (values.size() != 1) {
    *error = QStringLiteral("%1= is missing or given twice").arg(key);
    return false;
  }
  QString why;
  if (!SplitExecWords(values.first(), words, &why)) {
    *error = QStringLiteral("%1=: %2").arg(key, why);
    return false;
  }
  return true;
}

// The Environment= lines of [Service], each one assignment of a variable of ours.
bool EnvironmentOf(const QList<UnitEntry>& entries, QStringList* environment, QString* error) {
  environment->clear();
  for (const QString& value : Values(entries, u"Service", u"Environment")) {
    QStringList words;
    QString why;
    if (!SplitEnvironmentWords(value, &words, &why)) {
      *error = QStringLiteral("Environment=: %1").arg(why);
      return false;
    }
    environment->append(words);
  }
  const ScheduleStatus checked = CheckEnvironment(*environment);
  if (!checked.Ok()) *error = checked.message;
  return checked.Ok();
}

}  // namespace

QString ServiceFileName(const QString& name) {
  return QStringLiteral("sonvelle-%1.service").arg(name);
}
QString TimerFileName(const QString& name) { return QStringLiteral("sonvelle-%1.timer").arg(name); }

QString ServiceText(const Schedule& schedule, const QString& cliProgram) {
  const JobPlan plan = PlanJob(schedule, cliProgram);
  QString text = Header(schedule.name);
  text += QStringLiteral("[Unit]\nDescription=%1\n")
              .arg(DescriptionValue(QStringLiteral("Sonvelle schedule %1: %2")
                                        .arg(schedule.name, DescribeAction(schedule.action))));
  const QList<std::pair<const char16_t*, QString>> fields = {
      {kMarkerKey, QString::fromUtf16(kFormat)},
      {kNameKey, schedule.name},
      {kCalendarKey, QuoteExecWord(schedule.calendar)},
      {kCamerasKey, JoinExecWords(schedule.cameras)},
      {kActionKey, JoinExecWords(ActionWords(schedule.action))},
      {kCatchUpKey, QString::number(schedule.catchUpSeconds)},
  };
  for (const auto& [key, value] : fields) {
    text += QString::fromUtf16(key) + u'=' + value + u'\n';
  }
  text += QStringLiteral("\n[Service]\nType=oneshot\nTimeoutStartSec=%1\n")
              .arg(StepsTimeLimitSeconds(schedule.action));
  for (const QString& assignment : plan.environment) {
    text += QStringLiteral("Environment=%1\n").arg(QuoteEnvironmentWord(assignment));
  }
  text += QStringLiteral("ExecCondition=%1\n").arg(JoinExecWords(plan.condition));
  for (const QStringList& step : plan.steps) {
    text += QStringLiteral("ExecStart=%1\n").arg(JoinExecWords(step));
  }
  for (const QStringList& last : plan.closing) {
    text += QStringLiteral("ExecStopPost=%1\n").arg(JoinExecWords(last));
  }
  return text;
}

QString TimerText(const Schedule& schedule) {
  QString text = Header(schedule.name);
  text += QStringLiteral("[Unit]\nDescription=%1\n%2=%3\n")
              .arg(DescriptionValue(QStringLiteral("Sonvelle schedule %1 (%2)")
                                        .arg(schedule.name, schedule.calendar)),
                   QString::fromUtf16(kMarkerKey), QString::fromUtf16(kFormat));
  // A run missed while the machine was off or the user logged out follows when it is back
  // (the service's condition skips it once it is too late); AccuracySec= keeps systemd from
  // gathering the run with others up to a minute later.
  text += QStringLiteral("\n[Timer]\nOnCalendar=%1\nAccuracySec=1s\nPersistent=true\nUnit=%2\n")
              .arg(schedule.calendar, ServiceFileName(schedule.name));
  text += QStringLiteral("\n[Install]\nWantedBy=timers.target\n");
  return text;
}

bool IsOurUnit(const QString& text) {
  return !Values(ParseUnit(text), u"Unit", kMarkerKey).isEmpty();
}

ScheduleStatus ReadSchedule(const QString& serviceText, Schedule* schedule) {
  const QList<UnitEntry> entries = ParseUnit(serviceText);
  if (Values(entries, u"Unit", kMarkerKey).isEmpty()) return Damaged(QStringLiteral("not ours"));
  Schedule read;
  QStringList name, calendar, actionWords;
  QString error;
  if (!UnitWords(entries, kNameKey, &name, &error) ||
      !UnitWords(entries, kCalendarKey, &calendar, &error) ||
      !UnitWords(entries, kCamerasKey, &read.cameras, &error) ||
      !UnitWords(entries, kActionKey, &actionWords, &error)) {
    return Damaged(error);
  }
  if (name.size() != 1 || calendar.size() != 1) {
    return Damaged(QStringLiteral("the name or the calendar is not one word"));
  }
  read.name = name.first();
  read.calendar = calendar.first();
  const QStringList catchUp = Values(entries, u"Unit", kCatchUpKey);
  bool number = catchUp.size() == 1;
  if (number) read.catchUpSeconds = catchUp.first().toInt(&number);
  if (!number) {
    return Damaged(QStringLiteral("%1= is missing, given twice or no number (a schedule of an "
                                  "older sonvelle-cli: add it again with --replace)")
                       .arg(QString::fromUtf16(kCatchUpKey)));
  }
  if (!EnvironmentOf(entries, &read.environment, &error)) return Damaged(error);
  ScheduleStatus status = ParseActionWords(actionWords, &read.action);
  if (status.Ok()) status = CheckSchedule(read);
  if (!status.Ok()) return Damaged(status.message);
  *schedule = read;
  return {};
}

ScheduleStatus ReadJobPlan(const QString& serviceText, JobPlan* plan) {
  const QList<UnitEntry> entries = ParseUnit(serviceText);
  if (Values(entries, u"Unit", kMarkerKey).isEmpty()) return Damaged(QStringLiteral("not ours"));
  JobPlan read;
  QString error;
  if (!EnvironmentOf(entries, &read.environment, &error)) return Damaged(error);
  QList<QStringList> conditions;
  const std::pair<const char16_t*, QList<QStringList>*> lines[] = {
      {u"ExecCondition", &conditions},
      {u"ExecStart", &read.steps},
      {u"ExecStopPost", &read.closing}};
  for (const auto& [key, into] : lines) {
    for (const QString& value : Values(entries, u"Service", key)) {
      QStringList words;
      QString why;
      if (!SplitExecWords(value, &words, &why)) {
        return Damaged(QStringLiteral("%1=: %2").arg(QString::fromUtf16(key), why));
      }
      if (words.isEmpty()) {
        return Damaged(QStringLiteral("an empty %1= line").arg(QString::fromUtf16(key)));
      }
      into->append(words);
    }
  }
  if (read.steps.isEmpty()) return Damaged(QStringLiteral("no ExecStart= line"));
  if (conditions.size() > 1) return Damaged(QStringLiteral("more than one ExecCondition= line"));
  read.condition = conditions.value(0);
  *plan = read;
  return {};
}

}  // namespace schedule
