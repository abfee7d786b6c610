// SPDX-License-Identifier: MIT
// sonvelle-cli schedule: timed sounds as systemd user timers, added, listed, removed and run
// now through the schedule library.
#include <cstdio>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/reports/JsonLine.h"
#include "cli/reports/Messages.h"
#include "cli/running/JobRunner.h"
#include "fleet/CameraAddress.h"
#include "fleet/ShownText.h"
#include "schedule/Schedules.h"

namespace {

using schedule::ScheduleError;

void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "Timed sounds: a schedule is a systemd timer and service of this user, which\n"
      "run sonvelle-cli play (and stop) or announce at the times of CALENDAR.\n"
      "NAME is 1-%d letters, digits, '-' or '_'. CAMERAS are one or more --camera\n"
      "and --group; the cameras a search finds are not taken (a schedule sounds on\n"
      "the cameras it names, not on whichever answer a search). ACTION is\n"
      "--play K [--stop-after S] or\n"
      "--announce TEXT [--voice L] [--chime] [--repeat N] [--slot K].\n\n%s\n"
      "run does the job now, as the timer would: the steps in order up to the first\n"
      "that fails, then the closing stop whatever became of them.\n"
      "After a lone -- nothing more is read as an option.\n\n"
      "exit status: 0 done, 1 a schedule that is not there, not ours or damaged,\n"
      "a unit folder or systemd tool that failed, or (run) the status of the job's\n"
      "failed command; 2 usage error (a refused name, calendar, camera or action)\n",
      UsageLines(kScheduleCommand).toLocal8Bit().constData(), schedule::kMaxNameLength,
      OptionHelp(CliCommand::Schedule, HelpSection::Options, 19, 21).toLocal8Bit().constData());
}

int Usage(const QString& why) { return UsageError(CliCommand::Schedule, why); }

void Say(const QString& message) { SayToUser(CliCommand::Schedule, message); }

void Out(const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); }

// Refusals of what the user typed are usage errors; the rest are failures.
int Failed(const schedule::ScheduleStatus& status) {
  switch (status.error) {
    case ScheduleError::BadName:
    case ScheduleError::BadCalendar:
    case ScheduleError::BadCameras:
    case ScheduleError::BadAction: return Usage(ShownText(status.message));
    default: Say(ShownText(status.message)); return kExitFailed;
  }
}

struct ScheduleArgs {
  QStringList operands;
  QString calendar;
  bool calendarGiven = false;
  QStringList cameras;      // --camera X / --group G, in the order given
  QStringList actionWords;  // as the schedule library reads them
  bool replace = false;
  bool json = false;
};

// A --camera value stored for later: name: and mac: are looked up at each run; any other
// must be an address now, so that a typing error is caught when it is typed.
bool CheckCameraWord(const QString& value, QString* why) {
  if (value.startsWith(QLatin1String("name:")) || value.startsWith(QLatin1String("mac:")))
    return true;
  CameraAddress address;
  return ParseCameraAddress(value, &address, why);
}

// Reads the arguments; a non-negative return is the exit status to end with.
int ReadArgs(int argc, char** argv, ScheduleArgs* a) {
  OptionReader args(CliCommand::Schedule, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) {
      if (!args.OptionsEnded() && args.Text() == QLatin1String("--all"))
        return Usage(
            QStringLiteral("--all is not taken: a schedule names its cameras with "
                           "--camera or --group"));
      return Usage(args.Problem());
    }
    if (step == OptionReader::Step::Operand) {
      a->operands.append(args.Text());
      continue;
    }
    const QString name = QString::fromLatin1(args.Row().name);
    switch (args.Row().id) {
      case OptionId::Help: PrintHelp(stdout); return kExitOk;
      case OptionId::At:
        a->calendar = args.Value();
        a->calendarGiven = true;
        break;
      case OptionId::Camera: {
        QString why;
        if (!CheckCameraWord(args.Value(), &why))
          return Usage(QStringLiteral("--camera '%1': %2").arg(ShownText(args.Value()), why));
        a->cameras << name << args.Value();
        break;
      }
      case OptionId::Group: a->cameras << name << args.Value(); break;
      case OptionId::Replace: a->replace = true; break;
      case OptionId::Json: a->json = true; break;
      default:  // the action's words, judged by the schedule library
        a->actionWords << name;
        if (args.Row().value != nullptr) a->actionWords << args.Value();
        break;
    }
  }
  return -1;
}

// "10.0.0.7:8080, name:Hall, group Upstairs"
QString CamerasText(const QStringList& words) {
  QStringList shown;
  for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
    const bool group = words[i] == QLatin1String("--group");
    shown << (group ? QStringLiteral("group ") : QString()) + words[i + 1];
  }
  return shown.join(QStringLiteral(", "));
}

QString NextText(const schedule::NextRun& next) {
  if (next.never) return QStringLiteral("never");
  return next.text.isEmpty() ? QStringLiteral("unknown") : next.text;
}

int Add(const ScheduleArgs& a) {
  if (a.operands.size() != 2) return Usage(QStringLiteral("add takes one NAME"));
  if (!a.calendarGiven) return Usage(QStringLiteral("add needs --at CALENDAR"));
  schedule::Schedule s;
  s.name = a.operands[1];
  s.calendar = a.calendar;
  s.cameras = a.cameras;
  // The name and calendar are judged before the action, as the library orders its checks.
  for (const schedule::ScheduleStatus& status :
       {schedule::CheckName(s.name), schedule::CheckCalendarText(s.calendar),
        schedule::CheckCameras(s.cameras)}) {
    if (!status.Ok()) return Failed(status);
  }
  if (const auto status = schedule::ParseActionWords(a.actionWords, &s.action); !status.Ok())
    return Failed(status);
  const QString program = schedule::RunningProgram();
  const schedule::AddResult added = schedule::AddSchedule(s, program, a.replace);
  if (!added.status.Ok()) return Failed(added.status);
  Out(QStringLiteral("added schedule %1: %2 on %3")
          .arg(s.name, ShownText(schedule::DescribeAction(s.action)),
               ShownText(CamerasText(s.cameras))));
  Out(QStringLiteral("next run: %1").arg(NextText(added.next)));
  if (!added.enabled) {
    Out(
        QStringLiteral("no service manager runs for this user, so the timer is written but "
                       "not started; to start it:"));
    for (const QString& command : added.commandsToRun) Out(QStringLiteral("  ") + command);
  }
  return kExitOk;
}

QJsonObject JsonOf(const schedule::ListedSchedule& listed) {
  const schedule::Schedule& s = listed.schedule;
  const bool whole = listed.problem.isEmpty();
  return {{"name", s.name},
          {"calendar", whole ? QJsonValue(s.calendar) : QJsonValue()},
          {"action", whole ? QJsonValue(schedule::DescribeAction(s.action)) : QJsonValue()},
          {"cameras", QJsonArray::fromStringList(s.cameras)},
          {"next", listed.next.text.isEmpty() ? QJsonValue() : QJsonValue(listed.next.text)},
          {"next_utc", listed.next.utc.isValid() ? QJsonValue(listed.next.utc.toString(Qt::ISODate))
                                                 : QJsonValue()},
          {"enabled", listed.enabled},
          {"problem", whole ? QJsonValue() : QJsonValue(listed.problem)}};
}

int List(const ScheduleArgs& a) {
  if (a.operands.size() != 1) return Usage(QStringLiteral("list takes no argument"));
  const schedule::ScheduleList list = schedule::ListSchedules();
  if (!list.status.Ok()) return Failed(list.status);
  if (a.json) {
    for (const auto& listed : list.schedules) std::printf("%s\n", JsonLine(JsonOf(listed)).data());
    return kExitOk;
  }
  QList<QStringList> rows{{QStringLiteral("NAME"), QStringLiteral("WHEN"), QStringLiteral("WHAT"),
                           QStringLiteral("CAMERAS"), QStringLiteral("NEXT RUN")}};
  for (const auto& listed : list.schedules) {
    const schedule::Schedule& s = listed.schedule;
    const bool whole = listed.problem.isEmpty();
    QString next = NextText(listed.next);
    if (!listed.enabled) next += QStringLiteral(" (not enabled)");
    rows.append({ShownText(s.name), ShownText(s.calendar),
                 ShownText(whole ? schedule::DescribeAction(s.action) : listed.problem),
                 ShownText(CamerasText(s.cameras)), next});
  }
  QList<qsizetype> widths(rows[0].size(), 0);
  for (const QStringList& row : rows) {
    for (qsizetype c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const QStringList& row : rows) {
    QString line;
    for (qsizetype c = 0; c < row.size(); ++c)
      line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
    Out(line);
  }
  return kExitOk;
}

int Remove(const ScheduleArgs& a) {
  if (a.operands.size() != 2) return Usage(QStringLiteral("remove takes one NAME"));
  const schedule::RemoveResult removed = schedule::RemoveSchedule(a.operands[1]);
  if (!removed.status.Ok()) return Failed(removed.status);
  Out(QStringLiteral("removed schedule %1").arg(a.operands[1]));
  return kExitOk;
}

int Run(const ScheduleArgs& a) {
  if (a.operands.size() != 2) return Usage(QStringLiteral("run takes one NAME"));
  const schedule::RunPlan run = schedule::PlanScheduleRun(a.operands[1]);
  if (!run.status.Ok()) return Failed(run.status);
  const JobEnd end = RunJob(run.plan);
  if (end.failedStep >= 0)
    Say(QStringLiteral("step %1 of schedule %2 failed with status %3")
            .arg(end.failedStep + 1)
            .arg(a.operands[1])
            .arg(end.exitCode));
  if (end.signal != 0) return 128 + end.signal;
  return end.exitCode;
}

}  // namespace

int RunSchedule(int argc, char** argv) {
  ScheduleArgs a;
  if (const int rc = ReadArgs(argc, argv, &a); rc >= 0) return rc;
  if (a.operands.isEmpty())
    return Usage(QStringLiteral("a subcommand is needed: add, list, remove or run"));
  const QString& sub = a.operands[0];
  const bool add = sub == QLatin1String("add");
  if (!add && (a.calendarGiven || !a.cameras.isEmpty() || !a.actionWords.isEmpty() || a.replace))
    return Usage(QStringLiteral("--at, the cameras, the action and --replace go with add only"));
  if (a.json && sub != QLatin1String("list"))
    return Usage(QStringLiteral("--json goes with list only"));
  if (add) return Add(a);
  if (sub == QLatin1String("list")) return List(a);
  if (sub == QLatin1String("remove")) return Remove(a);
  if (sub == QLatin1String("run")) return Run(a);
  return Usage(
      QStringLiteral("unknown subcommand '%1'; use add, list, remove or run").arg(ShownText(sub)));
}

namespace {

constexpr const char* kSubcommands[] = {"add", "list", "remove", "run"};
constexpr const char* kExamples[] = {
    "sonvelle-cli schedule add bell --at \"Mon..Fri 07:30\" --group Hall --play 2 --stop-after 30"};

}  // namespace

constinit const CommandDescriptor kScheduleCommand = {
    CliCommand::Schedule,
    "schedule",
    "add, list, remove or run timed sounds (systemd user timers)",
    "schedule add NAME --at CALENDAR CAMERAS ACTION [--replace]\n"
    "schedule list [--json]\n"
    "schedule remove NAME\n"
    "schedule run NAME",
    kSubcommands,
    kExamples,
    false,
    PrintHelp,
    RunSchedule,
};
