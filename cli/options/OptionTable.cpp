// SPDX-License-Identifier: MIT
#include "cli/options/OptionTable.h"

#include "audio/SoundPrepare.h"
#include "audio/Speech.h"
#include "cli/commands/Commands.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/ProxyOptions.h"
#include "fleet/FleetRequest.h"
#include "music/ConnectionSettings.h"
#include "music/MusicSizeLimit.h"
#include "music/MusicSlots.h"
#include "schedule/Schedule.h"

namespace {

constexpr uint32_t kUpload = CommandBit(CliCommand::Upload);
constexpr uint32_t kPlay = CommandBit(CliCommand::Play);
constexpr uint32_t kMusic =
    kUpload | CommandBit(CliCommand::List) | kPlay | CommandBit(CliCommand::Stop);
constexpr uint32_t kDiscover = CommandBit(CliCommand::Discover);
constexpr uint32_t kTargets = CommandBit(CliCommand::Targets);
constexpr uint32_t kCameras = CommandBit(CliCommand::Cameras);
constexpr uint32_t kPrepare = CommandBit(CliCommand::Prepare);
constexpr uint32_t kAnnounce = CommandBit(CliCommand::Announce);
// Announce reaches its cameras as the music commands do, with every one of their options.
constexpr uint32_t kFleetTaking = kMusic | kAnnounce;
constexpr uint32_t kSchedule = CommandBit(CliCommand::Schedule);

using S = HelpSection;
using R = OptionRow;

constexpr OptionRow kRows[] = {
    {OptionId::Camera, "--camera", nullptr, "HOST[:PORT]", kFleetTaking, S::Options,
     "the camera: an IPv4 address or a host name; the port defaults to 80", R::kOption},
    {OptionId::Slot, "--slot", nullptr, "K FILE", kUpload, S::Options,
     "put FILE into music slot K (1-{slot-max}); repeatable, each slot once", R::kOption},
    {OptionId::Slot, "--slot", nullptr, "K", kPlay, S::Options,
     "the music slot to play, from 1 to {slot-max}", R::kOption},
    {OptionId::Slot, "--slot", nullptr, "K", kAnnounce, S::Options,
     "the music slot the announcement goes into and is played from, 1-{slot-max}\n"
     "(default {slot-max}, so that a schedule without --slot still has one)",
     R::kOption},
    {OptionId::Model, "--model", nullptr, "M", kUpload, S::Options,
     "the camera's model and firmware, for the tag check", R::kOption},
    {OptionId::Firmware, "--firmware", nullptr, "F", kUpload, S::Options, nullptr, R::kJoinAbove},
    {OptionId::Force, "--force", nullptr, nullptr, kUpload, S::Options,
     "upload files that the checks would refuse", R::kOption},
    {OptionId::PrepareFirst, "--prepare", nullptr, nullptr, kUpload, S::Options,
     "make each FILE that is not a camera-ready MP3 into one first (as 'sonvelle-cli\n"
     "prepare' does, through its cache); a camera-ready MP3 is sent byte for byte",
     R::kOption},
    {OptionId::TimeLimit, "--time-limit", nullptr, "S", kFleetTaking, S::Options,
     "give up a request after S seconds, from 1 to {time-limit-max} (default "
     "{time-limit-default}); the limit\ncovers the whole request, the answer's body included",
     R::kOption},
    {OptionId::Proxy, "--proxy", nullptr, "HOST[:PORT]", kFleetTaking, S::Options,
     "send the requests through this HTTP proxy (port {proxy-port} when none is given);\n"
     "a proxy with credentials (USER:PASSWORD@HOST) is refused",
     R::kOption},
    {OptionId::Proxy, "--proxy", nullptr, "env", kFleetTaking, S::Options,
     "use the proxy named by http_proxy (or HTTP_PROXY), and connect directly to the\n"
     "hosts of no_proxy (or NO_PROXY): names, domains (.example.org), addresses and\n"
     "ranges of /8, /16, /24 or /32. The environment is read only when asked this way",
     R::kHelpOnly},
    {OptionId::ProxyBypass, "--proxy-bypass", nullptr, "LIST", kFleetTaking, S::Options,
     "connect directly, not through the proxy, to a camera whose host matches a pattern\n"
     "of LIST: patterns separated by ';', '*' standing for any text (10.*;cam.local);\n"
     "repeatable. Names are compared as written, not resolved",
     R::kOption},
    {OptionId::BypassLocal, "--bypass-local", nullptr, nullptr, kFleetTaking, S::Options,
     "connect directly to a camera whose IPv4 address lies in the subnet of one of this\n"
     "machine's network interfaces, loopback included (a host name never does: name the\n"
     "camera by address, or put its name in --proxy-bypass)",
     R::kOption},
    {OptionId::Help, "--help", "-h", nullptr, kFleetTaking, S::Options, "this text",
     R::kAliasShown},

    {OptionId::Camera, "--camera", nullptr, "HOST[:PORT]", kFleetTaking, S::Fleet,
     "given again, adds a camera (one named twice is served once)", R::kHelpOnly},
    {OptionId::Camera, "--camera", nullptr, "name:N|mac:M", kFleetTaking, S::Fleet,
     "adds the inventory's camera of that name or MAC (see\n"
     "'sonvelle-cli cameras'); one that does not answer at its stored\n"
     "address is looked for by a search and served where it is found",
     R::kHelpOnly},
    {OptionId::Group, "--group", nullptr, "NAME", kFleetTaking, S::Fleet,
     "adds the inventory's cameras of group NAME; repeatable", R::kOption},
    {OptionId::Retry, "--retry", nullptr, "REPORT", kFleetTaking, S::Fleet,
     "adds the cameras whose rows failed in REPORT (the lines that\n"
     "--json printed): serves again only the failed ones",
     R::kOption},
    {OptionId::Cameras, "--cameras", nullptr, "FILE", kFleetTaking, S::Fleet,
     "adds the cameras of FILE: one HOST[:PORT] a line, '#' starts a\n"
     "comment, blank lines are skipped; FILE '-' is standard input;\n"
     "a line may also be name:N, mac:M or group:NAME",
     R::kOption},
    {OptionId::AllCameras, "--all", nullptr, nullptr, kFleetTaking, S::Fleet,
     "searches first, as 'sonvelle-cli discover' does, and adds every\n"
     "camera of the accepted vendor and models that answers",
     R::kOption},
    {OptionId::AnyModel, "--any-model", nullptr, nullptr, kFleetTaking, S::Fleet,
     "with --all: every camera that answers, whatever its model", R::kOption},
    {OptionId::Jobs, "--jobs", nullptr, "N", kFleetTaking, S::Fleet,
     "cameras served at a time, 1-{jobs-max} (default {jobs-default})", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, kFleetTaking, S::Fleet,
     "one JSON object per camera and line on standard output, with the\n"
     "keys camera, slot, status, bytes, ms and error{json-list};\n"
     "name, mac and model too for a camera the inventory knows",
     R::kOption},

    {OptionId::Json, "--json", nullptr, nullptr, kDiscover, S::Options,
     "one JSON object per camera and line, with the keys name, model, vendor,\n"
     "firmware, ip, port and mac, printed as each camera answers",
     R::kOption},
    {OptionId::AnyVendor, "--all", nullptr, nullptr, kDiscover, S::Options,
     "list every camera that answers, whatever its vendor and model", R::kOption},
    {OptionId::Target, "--target", nullptr, "ADDR|CIDR", kDiscover, S::Options,
     "also probe this address, or each address of this range (up to a /22), by\n"
     "unicast: for cameras that broadcasts do not reach; repeatable. The targets of\n"
     "'sonvelle-cli targets' are probed as well.",
     R::kOption},
    {OptionId::Save, "--save", nullptr, nullptr, kDiscover, S::Options,
     "keep every camera found in the inventory ('sonvelle-cli cameras'):\n"
     "new ones are added, known ones get their address, model and firmware",
     R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, kCameras, S::Options,
     "list, export: JSON (list: one object per camera and line)", R::kOption},
    {OptionId::Csv, "--csv", nullptr, nullptr, kCameras, S::Options,
     "export: CSV with a header line (the default)", R::kOption},
    {OptionId::Name, "--name", nullptr, "N", kCameras, S::Options, "add: the camera's name",
     R::kOption},
    {OptionId::Mac, "--mac", nullptr, "M", kCameras, S::Options,
     "add: the camera's MAC (six hex pairs joined by ':' or '-')", R::kOption},
    {OptionId::Help, "--help", "-h", nullptr, kDiscover | kTargets | kCameras, S::Options,
     "this text", R::kOption},

    {OptionId::Voice, "--voice", nullptr, "LANG", kAnnounce, S::Options,
     "the espeak-ng voice or language (default {voice-default})", R::kOption},
    {OptionId::Chime, "--chime", nullptr, nullptr, kAnnounce, S::Options,
     "a short two-tone chime before each saying", R::kOption},
    {OptionId::Repeat, "--repeat", nullptr, "N", kAnnounce, S::Options,
     "say it N times, 1-{repeat-max} (default 1)", R::kOption},
    {OptionId::Output, "--output", "-o", "FILE", kAnnounce, S::Options,
     "only write the announcement's MP3 to FILE; no camera is asked", R::kAliasShown},

    {OptionId::Output, "--output", "-o", "FILE", kPrepare, S::Options,
     "the camera-ready MP3 to write (needed)", R::kAliasShown},
    {OptionId::Loudness, "--loudness", nullptr, "LUFS", kPrepare | kAnnounce, S::Options,
     "the loudness to set, {loudness-min} to {loudness-max} LUFS (default {loudness-default})",
     R::kOption},
    {OptionId::Stereo, "--stereo", nullptr, nullptr, kPrepare, S::Options,
     "keep two channels (by default the sound is mixed to mono)", R::kOption},
    {OptionId::Rate, "--rate", nullptr, "HZ", kPrepare | kAnnounce, S::Options,
     "the sample rate: {rates} (default {rate-default})", R::kOption},
    {OptionId::Trim, "--trim", nullptr, nullptr, kPrepare, S::Options,
     "cut a sound too long for a slot to the longest that fits, with a short fade-out", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, kPrepare, S::Options,
     "print what was found and made as one JSON object on standard output", R::kOption},
    {OptionId::Help, "--help", "-h", nullptr, kPrepare, S::Options, "this text", R::kAliasShown},

    {OptionId::At, "--at", nullptr, "CALENDAR", kSchedule, S::Options,
     "when it runs, as systemd writes calendars: daily,\n"
     "Mon..Fri 07:30, *-*-* 12:00; systemd-analyze judges it",
     R::kOption},
    {OptionId::Camera, "--camera", nullptr, "CAMERA", kSchedule, S::Options,
     "a camera: HOST[:PORT], name:NAME or mac:MAC, kept as\n"
     "written and looked up at each run; repeatable",
     R::kOption},
    {OptionId::Group, "--group", nullptr, "G", kSchedule, S::Options,
     "the cameras of group G at each run; repeatable", R::kOption},
    {OptionId::PlayAction, "--play", nullptr, "K", kSchedule, S::Options,
     "play music slot K (1-{slot-max})", R::kOption},
    {OptionId::StopAfter, "--stop-after", nullptr, "S", kSchedule, S::Options,
     "with --play: stop the cameras S seconds later\n"
     "(1-{stop-after-max}), even when the play failed on some",
     R::kOption},
    {OptionId::Announce, "--announce", nullptr, "TEXT", kSchedule, S::Options,
     "speak TEXT on the cameras (up to {text-max} characters)", R::kOption},
    {OptionId::Voice, "--voice", nullptr, "L", kSchedule, S::Options,
     "with --announce: the voice (language) to speak in", R::kOption},
    {OptionId::Chime, "--chime", nullptr, nullptr, kSchedule, S::Options,
     "with --announce: a chime before the words", R::kOption},
    {OptionId::Repeat, "--repeat", nullptr, "N", kSchedule, S::Options,
     "with --announce: say it N times (1-{repeat-max})", R::kOption},
    {OptionId::Slot, "--slot", nullptr, "K", kSchedule, S::Options,
     "with --announce: the slot the speech goes into (1-{slot-max})", R::kOption},
    {OptionId::CatchUp, "--catch-up", nullptr, "S", kSchedule, S::Options,
     "add, due: skip a run that starts more than S seconds\n"
     "after its time (the computer was off);\n"
     "{catch-up-min}-{catch-up-max}, default {catch-up-default}",
     R::kOption},
    {OptionId::AllowUnknown, "--allow-unknown", nullptr, nullptr, kSchedule, S::Options,
     "add: take name:, mac: and --group references that\n"
     "the inventory does not know yet (a camera added later)",
     R::kOption},
    {OptionId::Replace, "--replace", nullptr, nullptr, kSchedule, S::Options,
     "add: replace the schedule of that name, if any", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, kSchedule, S::Options,
     "list: one JSON object per schedule and line, with the\n"
     "keys name, calendar, action, cameras, groups, catch_up,\n"
     "next, next_utc, next_from, last, last_utc, enabled and\n"
     "problem",
     R::kOption},
    {OptionId::Help, "--help", "-h", nullptr, kSchedule, S::Options, "this text", R::kOption},
};

QString Words(const OptionRow& row) {
  QString words = QString::fromLatin1(row.name);
  if (row.value != nullptr) words += u' ' + QString::fromLatin1(row.value);
  if (row.kind == OptionRow::kAliasShown) words += QStringLiteral(", ") + row.alias;
  return words;
}

// The commands that reach cameras through the music requests; none takes a password.
bool ReachesCameras(CliCommand command) { return CommandOf(command).sendsRequests; }

QString RatesText() {
  QStringList rates;
  for (const int rate : audio::kOutputRates) rates.append(QString::number(rate));
  return rates.join(QStringLiteral(", "));
}

}  // namespace

std::span<const OptionRow> OptionRows() { return kRows; }

const char* CliCommandName(CliCommand command) { return CommandOf(command).name; }

const OptionRow* FindOption(CliCommand command, const std::string& name) {
  for (const OptionRow& row : kRows) {
    if (row.kind == OptionRow::kHelpOnly || !(row.commands & CommandBit(command))) continue;
    if (name == row.name || (row.alias != nullptr && name == row.alias)) return &row;
  }
  return nullptr;
}

QString FillNumbers(QString text, CliCommand command) {
  const bool play = command == CliCommand::Play;
  const struct {
    const char* name;
    QString value;
  } numbers[] = {
      {"{slot-max}", QString::number(kSlotCount)},
      {"{time-limit-max}", QString::number(kMaxTimeLimitSeconds)},
      {"{time-limit-default}", QString::number(kDefaultTimeoutMs / 1000)},
      {"{proxy-port}", QString::number(kDefaultProxyPort)},
      {"{jobs-max}", QString::number(kMaxJobs)},
      {"{jobs-default}", play ? QStringLiteral("the whole set")
                         : command == CliCommand::Announce
                             ? QStringLiteral("%1; play: all").arg(kDefaultJobs)
                             : QString::number(kDefaultJobs)},
      {"{peak}", QString::number(audio::kTruePeakCeilingDb)},
      {"{size-limit}", QString::number(kMusicSizeLimit)},
      {"{loudness-min}", QString::number(audio::kMinLoudnessLufs)},
      {"{loudness-max}", QString::number(audio::kMaxLoudnessLufs)},
      {"{loudness-default}", QString::number(audio::kDefaultLoudnessLufs)},
      {"{rates}", RatesText()},
      {"{rate-default}", QString::number(audio::kDefaultSampleRate)},
      {"{voice-default}", QString::fromStdString(audio::SpeechOptions().voice)},
      {"{repeat-max}", QString::number(audio::kMaxRepeat)},
      {"{stop-after-max}", QString::number(schedule::kMaxStopAfterSeconds)},
      {"{text-max}", QString::number(schedule::kMaxTextLength)},
      {"{catch-up-min}", QString::number(schedule::kMinCatchUpSeconds)},
      {"{catch-up-max}", QString::number(schedule::kMaxCatchUpSeconds)},
      {"{catch-up-default}", QString::number(schedule::kDefaultCatchUpSeconds)},
      {"{json-list}",
       command == CliCommand::List ? QStringLiteral(",\nand list, the camera's lines") : QString()},
  };
  for (const auto& number : numbers) text.replace(QLatin1String(number.name), number.value);
  return text;
}

QString OptionHelp(CliCommand command, HelpSection section, int column, int indent) {
  QString text;
  QString words;
  QString help;
  const auto flush = [&] {
    if (words.isEmpty()) return;
    const QString lead = QString(indent, u' ');
    text += QStringLiteral("  ") + words;
    if (words.size() + 2 <= column)
      text += QString(column - words.size(), u' ');
    else
      text += u'\n' + lead;
    text += FillNumbers(help, command).replace(u'\n', u'\n' + lead) + u'\n';
    words.clear();
  };
  for (const OptionRow& row : kRows) {
    if (row.section != section || !(row.commands & CommandBit(command))) continue;
    if (row.kind == OptionRow::kJoinAbove) {
      words += QStringLiteral(", ") + Words(row);
      continue;
    }
    flush();
    words = Words(row);
    help = QString::fromUtf8(row.help);
  }
  flush();
  return text;
}

QString CompletionWords(CliCommand command) {
  QStringList names;
  for (const OptionRow& row : kRows) {
    if (row.kind == OptionRow::kHelpOnly || !(row.commands & CommandBit(command))) continue;
    if (!names.contains(QLatin1String(row.name))) names.append(QString::fromLatin1(row.name));
  }
  return names.join(u' ');
}

OptionReader::Step OptionReader::Next() {
  m_row = nullptr;
  m_value.clear();
  m_problem.clear();
  const ArgReader::Kind kind = m_args.Next();
  if (kind == ArgReader::Kind::End) return Step::End;
  if (kind == ArgReader::Kind::Operand) return Step::Operand;
  // Only the name is ever echoed: what follows '=' may be a secret.
  const QString name = QString::fromLocal8Bit(m_args.Name());
  if (ReachesCameras(m_command) && name.startsWith(QLatin1String("--pass"))) {
    m_problem = QStringLiteral(
        "passwords are never taken from the command line (and the music requests need none)");
    return Step::Problem;
  }
  m_row = FindOption(m_command, m_args.Name());
  if (m_row == nullptr) {
    m_problem = QStringLiteral("unknown option '%1'").arg(name);
    return Step::Problem;
  }
  if (m_row->value != nullptr) {
    std::string text;
    if (!m_args.Value(&text)) {
      m_problem = QStringLiteral("%1 needs a value").arg(name);
      return Step::Problem;
    }
    m_value = QString::fromLocal8Bit(text);
  } else if (m_args.HasInlineValue()) {
    m_problem = QStringLiteral("%1 takes no value").arg(name);
    return Step::Problem;
  }
  return Step::Option;
}
