// SPDX-License-Identifier: MIT
// sonvelle-cli schedule: timed sounds as systemd user timers, added, listed, removed and run
// now through the schedule library.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/JsonLine.h"
#include "cli/reports/Messages.h"
#include "cli/running/JobRunner.h"
#include "cli/running/ScheduleSetup.h"
#include "fleet/CameraAddress.h"
#include "fleet/ShownText.h"
#include "schedule/CatchUp.h"
#include "schedule/Schedules.h"

namespace {

using schedule::ScheduleError;

// The arguments follow the placeholders in the text: usage lines for the first %s, the name limit
// for %d, the option help for the last %s. A placeholder added to the text needs its argument at
// the same position.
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
      "--announce TEXT [--voice L] [--chime] [--repeat N] [--slot K].\n"
      "A name:, mac: or --group reference must name a camera or group of the\n"
      "inventory when the schedule is added, unless --allow-unknown is given.\n"
      "The service uses the inventory and settings files this shell uses, by path.\n\n%s\n"
      "run does the job now, as the timer would: the steps in order up to the first\n"
      "that fails, then the closing stop whatever became of them.\n"
      "closing runs COMMAND, the service's closing stop, unless systemd says that the\n"
      "condition skipped the run (SERVICE_RESULT=exec-condition): cameras that were\n"
      "not played are not stopped either.\n"
      "due is what the service asks first: whether a time of CALENDAR lies at most\n"
      "--catch-up seconds back, so that a run missed while the computer was off is\n"
      "caught up soon after, never hours later. It says \"on time: ...\" or\n"
      "\"skipped: N s late ...\" on standard error.\n"
      "After a lone -- nothing more is read as an option.\n\n"
      "exit status: 0 done, 1 a schedule that is not there, not ours or damaged,\n"
      "a unit folder or systemd tool that failed or is missing, or (run) the status\n"
      "of the job's failed command; 2 usage error (a refused name, calendar, camera,\n"
      "reference or action). due: 0 on time, 1 skipped as too late, 2 usage error,\n"
      "255 the calendar could not be judged (so systemd counts the run as failed)\n",
      UsageLines(kScheduleCommand).toLocal8Bit().constData(), schedule::kMaxNameLength,
      OptionHelp(kScheduleCommand, HelpSection::Options, 19, 21).toLocal8Bit().constData());
}

int Usage(const QString& why) { return UsageError(kScheduleCommand, why); }

void Say(const QString& message) { SayToUser(kScheduleCommand, message); }

void Out(const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); }

// Refusals of what the user typed are usage errors; the rest are failures.
int Failed(const schedule::ScheduleStatus& status) {
  // The default branch takes in every other value, so this may be called only once Ok() has said
  // no; a good status would be reported as a failure too.
  switch (status.error) {
    case ScheduleError::BadName:
    case ScheduleError::BadCalendar:
    case ScheduleError::BadCameras:
    case ScheduleError::BadAction: return Usage(ShownText(status.message));
    default: Say(ShownText(status.message)); return kExitFailed;
  }
}

// What the command line said, before it is known whether the subcommand accepts it: ReadArgs fills
// it and RunSchedule judges which fields may be set. The subcommand itself is operands[0], so a
// NAME is operands[1].
struct ScheduleArgs {
  QStringList operands;
  QString calendar;
  // Kept apart from the text so that --at with an empty value still counts as given.
  bool calendarGiven = false;
  // A flat list in which option name and value alternate; CamerasText and JsonOf walk it two words
  // at a time.
  QStringList cameras;      // --camera X / --group G, in the order given
  QStringList actionWords;  // as the schedule library reads them
  // Held as typed, so that CatchUpOf can quote it when it refuses it.
  std::optional<QString> catchUp;
  bool allowUnknown = false;
  bool replace = false;
  bool json = false;
};

// systemd reads any status from 1 to 254 of a condition as "skip"; 255 fails the run.
constexpr int kExitNotJudged = 255;

// The catch-up window given, else the default; nullopt (said) when it is refused.
std::optional<int> CatchUpOf(const ScheduleArgs& a, int* exitCode) {
  // *exitCode is written only when nullopt is returned, so callers must not read it otherwise.
  if (!a.catchUp) return schedule::kDefaultCatchUpSeconds;
  // At most nine digits keeps the value at 999999999 or less, which fits a 32-bit int, so toInt
  // below cannot overflow. An empty text, a sign or a space is refused as well: "-5" fails on its
  // first character.
  bool number = !a.catchUp->isEmpty() && a.catchUp->size() <= 9;
  for (QChar c : *a.catchUp) number = number && c >= u'0' && c <= u'9';
  if (!number) {
    *exitCode = Usage(QStringLiteral("--catch-up '%1' is not a whole number of seconds")
                          .arg(ShownText(*a.catchUp)));
    return std::nullopt;
  }
  const int seconds = a.catchUp->toInt();
  // The test above judges only the form of the number; whether its size is allowed is left to the
  // schedule library.
  if (const auto status = schedule::CheckCatchUp(seconds); !status.Ok()) {
    *exitCode = Failed(status);
    return std::nullopt;
  }
  return seconds;
}

// A --camera value stored for later: name: and mac: are looked up at each run; any other
// must be an address now, so that a typing error is caught when it is typed.
bool CheckCameraWord(const QString& value, QString* why) {
  if (value.startsWith(QLatin1String("name:")) || value.startsWith(QLatin1String("mac:")))
    return true;
  // The parsed address is thrown away: only the verdict counts, and the caller stores the word as
  // it was typed.
  CameraAddress address;
  return ParseCameraAddress(value, &address, why);
}

// Reads the arguments; a non-negative return is the exit status to end with.
int ReadArgs(int argc, char** argv, ScheduleArgs* a) {
  OptionReader args(kScheduleCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) {
      // --all gets an explanation of its own, but only while options are still being read; after a
      // lone -- it is a word like any other.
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
    // The name comes from the option's table row, and it is this name that is stored in front of
    // the value in cameras and actionWords.
    const QString name = QString::fromLatin1(args.Row().name);
    switch (args.Row().id) {
      // Help ends the command at once, so a mistake further along the line is not reported.
      case OptionId::Help: PrintHelp(stdout); return kExitOk;
      // A second --at replaces the first, while --camera and --group add up.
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
      case OptionId::CatchUp: a->catchUp = args.Value(); break;
      case OptionId::AllowUnknown: a->allowUnknown = true; break;
      case OptionId::Json: a->json = true; break;
      default:  // the action's words, judged by the schedule library
        // "--play 2 --stop-after 30" becomes the four words --play, 2, --stop-after, 30, and a row
        // without a value, such as --chime, adds its name alone. An option added to the table
        // without a case above lands here too, and so counts as part of the action.
        a->actionWords << name;
        if (args.Row().value != nullptr) a->actionWords << args.Value();
        break;
    }
  }
  // No exit status is negative, so -1 tells RunSchedule to carry on.
  return -1;
}

// "10.0.0.7:8080, name:Hall, group Upstairs"
QString CamerasText(const QStringList& words) {
  QStringList shown;
  // Requiring i + 1 to be in range skips a last word without a partner instead of reading past the
  // end. Only groups get a prefix, since name: and mac: references carry their own.
  for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
    const bool group = words[i] == QLatin1String("--group");
    shown << (group ? QStringLiteral("group ") : QString()) + words[i + 1];
  }
  return shown.join(QStringLiteral(", "));
}

// "never" is a definite answer and "unknown" the lack of one, so never is tested before the empty
// text.
QString NextText(const schedule::NextRun& next) {
  if (next.never) return QStringLiteral("never");
  return next.text.isEmpty() ? QStringLiteral("unknown") : next.text;
}

// Judges the whole request before the one call to AddSchedule, so a refused name, calendar,
// camera, action or catch-up window never gets that far.
int Add(const ScheduleArgs& a) {
  // The two operands are the word add and the NAME.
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
    // All three checks have already run when the loop starts; it reports the first failure in list
    // order, so with both a bad name and a bad calendar the user hears about the name.
    if (!status.Ok()) return Failed(status);
  }
  if (const auto status = schedule::ParseActionWords(a.actionWords, &s.action); !status.Ok())
    return Failed(status);
  int refused = kExitOk;
  const std::optional<int> catchUp = CatchUpOf(a, &refused);
  if (!catchUp) return refused;
  s.catchUpSeconds = *catchUp;
  if (!a.allowUnknown) {
    // Two different bad ends: when the lookup itself failed the command ends as a failure, while a
    // reference that was looked up and not found is a usage error. --allow-unknown skips the
    // lookup altogether, so neither can happen then.
    const UnknownReference unknown = FindUnknownReference(s.cameras);
    if (unknown.failed) {
      Say(ShownText(unknown.why));
      return kExitFailed;
    }
    if (!unknown.reference.isEmpty())
      return Usage(QStringLiteral("'%1': %2; give --allow-unknown for a camera added later")
                       .arg(ShownText(unknown.reference), ShownText(unknown.why)));
  }
  s.environment = ServiceEnvironment();
  const QString program = schedule::RunningProgram();
  const schedule::AddResult added = schedule::AddSchedule(s, program, a.replace);
  if (!added.status.Ok()) return Failed(added.status);
  Out(QStringLiteral("added schedule %1: %2 on %3")
          .arg(s.name, ShownText(schedule::DescribeAction(s.action)),
               ShownText(CamerasText(s.cameras))));
  Out(QStringLiteral("next run: %1").arg(NextText(added.next)));
  Out(QStringLiteral("a run missed while the computer is off is caught up only within %1 s")
          .arg(s.catchUpSeconds));
  // Not treated as an error: the schedule was added, so the user gets the commands that start it
  // and the exit status stays kExitOk.
  if (!added.enabled) {
    Out(
        QStringLiteral("no service manager runs for this user, so the timer is written but "
                       "not started; to start it:"));
    for (const QString& command : added.commandsToRun) Out(QStringLiteral("  ") + command);
  }
  return kExitOk;
}

// Empty text becomes JSON null, so a script can tell a missing value from a real one.
QJsonValue TextOrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : text; }

// An invalid QDateTime stands for a time that is not known, and becomes null as well.
QJsonValue UtcOrNull(const QDateTime& utc) {
  return utc.isValid() ? QJsonValue(utc.toString(Qt::ISODate)) : QJsonValue();
}

QJsonObject JsonOf(const schedule::ListedSchedule& listed) {
  const schedule::Schedule& s = listed.schedule;
  // A schedule with a problem still yields an object, with its name and whatever cameras were
  // read, but its calendar, action and catch_up are null because those values cannot be relied on.
  const bool whole = listed.problem.isEmpty();
  // The references alone, each in the field of its kind.
  QStringList cameras;
  QStringList groups;
  // The condition picks which list to append to: the words --camera, name:Hall, --group, Upstairs
  // put name:Hall into cameras and Upstairs into groups.
  for (qsizetype i = 0; i + 1 < s.cameras.size(); i += 2)
    (s.cameras[i] == QLatin1String("--group") ? groups : cameras).append(s.cameras[i + 1]);
  // Left empty without a valid time, so next_from is null whenever next_utc is.
  const QString nextFrom =
      listed.next.utc.isValid()
          ? QString::fromLatin1(listed.nextFromManager ? "systemd" : "calendar")
          : QString();
  return {{"name", s.name},
          {"calendar", whole ? QJsonValue(s.calendar) : QJsonValue()},
          {"action", whole ? QJsonValue(schedule::DescribeAction(s.action)) : QJsonValue()},
          {"cameras", QJsonArray::fromStringList(cameras)},
          {"groups", QJsonArray::fromStringList(groups)},
          {"catch_up", whole ? QJsonValue(s.catchUpSeconds) : QJsonValue()},
          {"next", TextOrNull(listed.next.text)},
          {"next_utc", UtcOrNull(listed.next.utc)},
          {"next_from", TextOrNull(nextFrom)},
          {"last", TextOrNull(listed.last.text)},
          {"last_utc", UtcOrNull(listed.last.utc)},
          {"enabled", listed.enabled},
          {"problem", whole ? QJsonValue() : QJsonValue(listed.problem)}};
}

int List(const ScheduleArgs& a) {
  if (a.operands.size() != 1) return Usage(QStringLiteral("list takes no argument"));
  const schedule::ScheduleList list = schedule::ListSchedules();
  if (!list.status.Ok()) return Failed(list.status);
  // With no schedules this prints nothing at all, whereas the table below still prints its
  // heading.
  if (a.json) {
    for (const auto& listed : list.schedules) std::printf("%s\n", JsonLine(JsonOf(listed)).data());
    return kExitOk;
  }
  // The headings are an ordinary first row, so they count towards the column widths, and rows[0]
  // gives the number of columns even when there are no schedules.
  QList<QStringList> rows{{QStringLiteral("NAME"), QStringLiteral("WHEN"), QStringLiteral("WHAT"),
                           QStringLiteral("CAMERAS"), QStringLiteral("NEXT RUN"),
                           QStringLiteral("LAST RUN")}};
  bool timers = false;
  for (const auto& listed : list.schedules) {
    const schedule::Schedule& s = listed.schedule;
    const bool whole = listed.problem.isEmpty();
    QString next = NextText(listed.next);
    if (!listed.enabled) next += QStringLiteral(" (not enabled)");
    // Only a running manager knows the last run; one that knows it never fired says never.
    const QString last = !listed.last.text.isEmpty() ? listed.last.text
                         : list.managerRuns          ? QStringLiteral("never")
                                                     : QStringLiteral("unknown");
    // The schedule's own texts pass through ShownText here, before the widths are measured, so
    // that the padding fits what is really printed. A damaged schedule shows its problem in the
    // WHAT column.
    rows.append({ShownText(s.name), ShownText(s.calendar),
                 ShownText(whole ? schedule::DescribeAction(s.action) : listed.problem),
                 ShownText(CamerasText(s.cameras)), next, last});
    timers = timers || listed.hasTimer;
  }
  QList<qsizetype> widths(rows[0].size(), 0);
  for (const QStringList& row : rows) {
    for (qsizetype c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const QStringList& row : rows) {
    QString line;
    // Each column but the last is padded to its widest cell plus two spaces: under NAME, with bell
    // and lunch, the width is 5, so bell is filled up to 7 characters. Leaving the last one
    // unpadded avoids trailing spaces.
    for (qsizetype c = 0; c < row.size(); ++c)
      line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
    Out(line);
  }
  // The note explains where the run times came from, so it is left out when no listed schedule has
  // a timer.
  if (timers && !list.managerRuns)
    Out(
        QStringLiteral("no service manager runs for this user: the next runs are read from the "
                       "calendars, the last runs are unknown"));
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
  // The files the service is given, so that now and at its time the job is the same. The
  // catch-up condition is not asked: a run asked for now is on time.
  for (const QString& assignment : run.plan.environment)
    qputenv(assignment.section(u'=', 0, 0).toLocal8Bit(),
            assignment.section(u'=', 1).toLocal8Bit());
  // Must come after the loop above, so that the job sees the schedule's environment. That loop
  // splits at the first '=' only: "KEY=a=b" sets KEY to "a=b".
  const JobEnd end = RunJob(run.plan);
  // failedStep counts from 0 and is negative when no step failed; the message counts from 1, so
  // index 0 is called step 1.
  if (end.failedStep >= 0)
    Say(QStringLiteral("step %1 of schedule %2 failed with status %3")
            .arg(end.failedStep + 1)
            .arg(a.operands[1])
            .arg(end.exitCode));
  // A signal takes precedence over the step's own status, in the manner of shells: SIGINT, number
  // 2, gives 130.
  if (end.signal != 0) return 128 + end.signal;
  return end.exitCode;
}

// What systemd gives ExecStopPost= when ExecCondition= skipped the run.
constexpr char kSkippedResult[] = "exec-condition";

// Turns this process into COMMAND instead of starting a child, so COMMAND's exit status becomes
// the one systemd sees. The lines after execv are reached only when it could not be started.
int Closing(const ScheduleArgs& a) {
  if (a.operands.size() < 2) return Usage(QStringLiteral("closing needs -- COMMAND"));
  // Only this exact value skips the command; an unset variable reads as empty, so a call by hand
  // runs it.
  if (qgetenv("SERVICE_RESULT") == kSkippedResult) {
    Say(QStringLiteral("skipped: the run was skipped, so its closing command is not run"));
    return kExitOk;
  }
  // The words are complete before any pointer into them is taken: a growing vector moves its
  // strings, and a short string may keep its characters inside itself, so earlier pointers would
  // go stale.
  std::vector<std::string> words;
  for (const QString& word : a.operands.mid(1)) words.push_back(word.toLocal8Bit().toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  // Buffered output belongs to the process image that execv replaces, so it would be lost if not
  // written out first.
  std::fflush(nullptr);
  ::execv(argv[0], argv.data());
  Say(QStringLiteral("%1 could not be started").arg(ShownText(a.operands[1])));
  // The status shells use for a command that was not found.
  return 127;
}

// The answer is the exit status: kExitOk for on time, kExitFailed for too late, kExitNotJudged
// when the check itself could not be made.
int Due(const ScheduleArgs& a) {
  if (a.operands.size() != 1) return Usage(QStringLiteral("due takes no NAME, only --at"));
  if (!a.calendarGiven) return Usage(QStringLiteral("due needs --at CALENDAR"));
  // Comes before the catch-up window is read, so with both wrong the calendar is the one reported.
  if (const auto status = schedule::CheckCalendarText(a.calendar); !status.Ok())
    return Failed(status);
  int refused = kExitOk;
  const std::optional<int> catchUp = CatchUpOf(a, &refused);
  if (!catchUp) return refused;
  const schedule::DueCheck due =
      schedule::CheckDue(a.calendar, QDateTime::currentDateTimeUtc(), *catchUp, QString(),
                         schedule::kDefaultToolTimeLimitMs);
  // A calendar may pass the text check above and still be refused here, which remains a usage
  // error. Other errors say nothing about the time, so they end in 255 and the run counts as
  // failed instead of quietly skipped.
  if (due.status.error == ScheduleError::BadCalendar) return Failed(due.status);
  if (!due.status.Ok()) {
    Say(ShownText(due.status.message));
    return kExitNotJudged;
  }
  Say(schedule::DueText(due, *catchUp));
  return due.onTime ? kExitOk : kExitFailed;
}

}  // namespace

// Reads the arguments, refuses options that do not belong to the subcommand, and then hands over
// to that subcommand's function. All subcommands share one option table, so ReadArgs accepts any
// option with any of them; without the tests here "remove bell --replace" would run with --replace
// ignored.
int RunSchedule(int argc, char** argv) {
  ScheduleArgs a;
  if (const int rc = ReadArgs(argc, argv, &a); rc >= 0) return rc;
  if (a.operands.isEmpty())
    return Usage(QStringLiteral("a subcommand is needed: add, list, remove, run or due"));
  const QString& sub = a.operands[0];
  const bool add = sub == QLatin1String("add");
  const bool due = sub == QLatin1String("due");
  // Covers due as well, which takes --at and --catch-up but neither cameras nor an action.
  if (!add && (!a.cameras.isEmpty() || !a.actionWords.isEmpty() || a.replace || a.allowUnknown))
    return Usage(
        QStringLiteral("the cameras, the action, --replace and --allow-unknown go with add only"));
  if (!add && !due && (a.calendarGiven || a.catchUp))
    return Usage(QStringLiteral("--at and --catch-up go with add and due only"));
  if (a.json && sub != QLatin1String("list"))
    return Usage(QStringLiteral("--json goes with list only"));
  if (add) return Add(a);
  if (sub == QLatin1String("list")) return List(a);
  if (sub == QLatin1String("remove")) return Remove(a);
  if (sub == QLatin1String("run")) return Run(a);
  if (due) return Due(a);
  // After "--" the command's words are operands, options included.
  if (sub == QLatin1String("closing")) return Closing(a);
  // An unknown word gets this far only without options refused above: "foo --json" is told about
  // --json instead.
  return Usage(QStringLiteral("unknown subcommand '%1'; use add, list, remove, run, due or closing")
                   .arg(ShownText(sub)));
}

namespace {

// RunSchedule compares against its own literals, not this list, so a new subcommand has to be
// added in both places and to the usage text below.
constexpr const char* kSubcommands[] = {"add", "list", "remove", "run", "due", "closing"};
constexpr const char* kExamples[] = {
    "sonvelle-cli schedule add bell --at \"Mon..Fri 07:30\" --group Hall --play 2 --stop-after 30"};

using S = HelpSection;
using R = OptionRow;

// One table serves every subcommand. The rows for the action, from --play to --slot, have no case
// in ReadArgs and reach the schedule library as plain words, so their names must be the ones
// ParseActionWords understands.
constexpr OptionRow kOwnOptions[] = {
    {OptionId::At, "--at", nullptr, "CALENDAR", S::Options,
     "when it runs, as systemd writes calendars: daily,\n"
     "Mon..Fri 07:30, *-*-* 12:00; systemd-analyze judges it",
     R::kOption},
    {OptionId::Camera, "--camera", nullptr, "CAMERA", S::Options,
     "a camera: HOST[:PORT], name:NAME or mac:MAC, kept as\n"
     "written and looked up at each run; repeatable",
     R::kOption},
    {OptionId::Group, "--group", nullptr, "G", S::Options,
     "the cameras of group G at each run; repeatable", R::kOption},
    {OptionId::PlayAction, "--play", nullptr, "K", S::Options, "play music slot K (1-{slot-max})",
     R::kOption},
    {OptionId::StopAfter, "--stop-after", nullptr, "S", S::Options,
     "with --play: stop the cameras S seconds later\n"
     "(1-{stop-after-max}), even when the play failed on some",
     R::kOption},
    {OptionId::Announce, "--announce", nullptr, "TEXT", S::Options,
     "speak TEXT on the cameras (up to {text-max} bytes of UTF-8)", R::kOption},
    {OptionId::Voice, "--voice", nullptr, "L", S::Options,
     "with --announce: the voice, ENGINE:VOICE or a language", R::kOption},
    {OptionId::Chime, "--chime", nullptr, nullptr, S::Options,
     "with --announce: a chime before the words", R::kOption},
    {OptionId::Repeat, "--repeat", nullptr, "N", S::Options,
     "with --announce: say it N times (1-{repeat-max})", R::kOption},
    {OptionId::Slot, "--slot", nullptr, "K", S::Options,
     "with --announce: the slot the speech goes into (1-{slot-max})", R::kOption},
    {OptionId::CatchUp, "--catch-up", nullptr, "S", S::Options,
     "add, due: skip a run that starts more than S seconds\n"
     "after its time (the computer was off);\n"
     "{catch-up-min}-{catch-up-max}, default {catch-up-default}",
     R::kOption},
    {OptionId::AllowUnknown, "--allow-unknown", nullptr, nullptr, S::Options,
     "add: take name:, mac: and --group references that\n"
     "the inventory does not know yet (a camera added later)",
     R::kOption},
    {OptionId::Replace, "--replace", nullptr, nullptr, S::Options,
     "add: replace the schedule of that name, if any", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "list: one JSON object per schedule and line, with the\n"
     "keys name, calendar, action, cameras, groups, catch_up,\n"
     "next, next_utc, next_from, last, last_utc, enabled and\n"
     "problem",
     R::kOption},
};

constexpr OptionGroup kOptions[] = {kOwnOptions, kHelpOption};

}  // namespace

constinit const CommandDescriptor kScheduleCommand = {
    "schedule",
    "add, list, remove or run timed sounds (systemd user timers)",
    "schedule add NAME --at CALENDAR CAMERAS ACTION\n"
    "                                 [--catch-up S] [--allow-unknown] [--replace]\n"
    "schedule list [--json]\n"
    "schedule remove NAME\n"
    "schedule run NAME\n"
    "schedule due --at CALENDAR [--catch-up S]\n"
    "schedule closing -- COMMAND...",
    kOptions,
    kSubcommands,
    kExamples,
    false,
    PrintHelp,
    RunSchedule,
};
