// SPDX-License-Identifier: MIT
// sonvelle-cli talk: any sound live on one or many stream cameras at once, over their
// talk-back channel: a file prepared as for an upload, standard input, or the microphone.
#include <cstdio>
#include <cstring>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/options/SoundOptions.h"
#include "cli/reports/Messages.h"
#include "cli/running/TalkRun.h"

extern const CommandDescriptor kTalkCommand;

namespace {

constexpr OptionId kMicOption = OwnOptionId(1);
constexpr OptionId kTransportOption = OwnOptionId(2);
constexpr OptionId kChannelsOption = OwnOptionId(3);
constexpr OptionId kRawRateOption = OwnOptionId(4);  // any rate, not the cameras' MP3 rates

void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "Plays a sound live on stream cameras, all at once, over their talk-back channel:\n"
      "FILE is prepared as for an upload (loudness, true peak), then encoded to what each\n"
      "camera offers and sent in real time. FILE '-' reads standard input (a WAV, or raw\n"
      "16-bit little-endian PCM at --rate and --channels); --mic pages live from the\n"
      "default microphone until Ctrl-C. Ctrl-C ends every session cleanly.\n\n"
      "  REF   name:N, mac:M, group:G or a camera's name, as the inventory knows it\n"
      "        (stream cameras, see 'sonvelle-cli cameras'); or rtsp://HOST[:PORT]/PATH\n"
      "        itself, with the credentials of SONVELLE_RTSP_USER and SONVELLE_RTSP_PASSWORD\n\n"
      "options:\n%s\n"
      "exit status: 0 every camera took the sound, 1 one did not or none was found,\n"
      "2 usage error, 128 + the signal that stopped it\n",
      UsageLines(kTalkCommand).toLocal8Bit().constData(),
      OptionHelp(kTalkCommand, HelpSection::Options, 22, 24).toLocal8Bit().constData());
}

bool ParseSeconds(const QString& value, int32_t* ms, QString* why) {
  bool ok = false;
  const int seconds = value.toInt(&ok, 10);
  if (!ok || value.startsWith(u'+') || seconds < 1 || seconds > kMaxTalkTimeLimitSeconds) {
    *why = QStringLiteral("--time-limit takes seconds from 1 to %1").arg(kMaxTalkTimeLimitSeconds);
    return false;
  }
  *ms = seconds * 1000;
  return true;
}

bool ParseRawRate(const QString& value, int* rate, QString* why) {
  bool ok = false;
  const int hz = value.toInt(&ok, 10);
  if (!ok || value.startsWith(u'+') || hz < kMinRawRate || hz > kMaxRawRate) {
    *why = QStringLiteral("--rate takes a sample rate from %1 to %2 Hz")
               .arg(kMinRawRate)
               .arg(kMaxRawRate);
    return false;
  }
  *rate = hz;
  return true;
}

bool TakeOption(OptionId id, const QString& value, TalkOptions* o, QString* why) {
  switch (id) {
    case OptionId::Help: o->help = true; return true;
    case OptionId::Json: o->json = true; return true;
    case OptionId::TimeLimit: return ParseSeconds(value, &o->requestMs, why);
    case OptionId::Loudness: return ParseLoudness(value, &o->prepare.loudnessLufs, why);
    case OptionId::Group: o->references.append(QStringLiteral("group:") + value); return true;
    default: break;
  }
  if (id == kRawRateOption) {
    o->rateGiven = true;
    return ParseRawRate(value, &o->rawRate, why);
  }
  if (id == kMicOption) {
    o->mic = true;
    return true;
  }
  if (id == kTransportOption) {
    if (value != QLatin1String("tcp") && value != QLatin1String("udp")) {
      *why = QStringLiteral("--transport is tcp or udp");
      return false;
    }
    o->transport = value == QLatin1String("udp") ? talk::Transport::Udp : talk::Transport::Tcp;
    return true;
  }
  if (id == kChannelsOption) {
    if (value != QLatin1String("1") && value != QLatin1String("2")) {
      *why = QStringLiteral("--channels is 1 or 2");
      return false;
    }
    o->rawChannels = value.toInt();
    o->channelsGiven = true;
    return true;
  }
  return true;  // the table gives talk no other option
}

}  // namespace

bool ParseTalkOptions(int argc, char** argv, TalkOptions* out, QString* error) {
  TalkOptions o;
  QStringList operands;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    // Only the name is echoed: what follows '=' may be a secret.
    if (std::strncmp(argv[i], "--pass", 6) == 0 || std::strncmp(argv[i], "--user", 6) == 0) {
      *error = QStringLiteral(
          "credentials are never taken from the command line: give the camera a credentials "
          "file ('sonvelle-cli cameras add --rtsp URL --credentials-file FILE'), or set "
          "SONVELLE_RTSP_USER and SONVELLE_RTSP_PASSWORD");
      return false;
    }
  }
  OptionReader reader(kTalkCommand, argc, argv);
  for (;;) {
    const OptionReader::Step step = reader.Next();
    if (step == OptionReader::Step::End) break;
    if (step == OptionReader::Step::Problem) {
      *error = reader.Problem();
      return false;
    }
    if (step == OptionReader::Step::Operand) {
      operands.append(reader.Text());
      continue;
    }
    if (!TakeOption(reader.Row().id, reader.Value(), &o, error)) return false;
  }
  if (o.help) {
    out->help = true;
    return true;
  }
  if (!o.mic) {
    if (operands.size() < 2) {
      *error = QStringLiteral(
          "give the cameras and the sound: REF... FILE (or REF... -, or "
          "REF... --mic)");
      return false;
    }
    o.file = operands.takeLast();
  }
  if (operands.isEmpty()) {
    *error = QStringLiteral("name the cameras: REF... (name:N, mac:M, group:G or rtsp://...)");
    return false;
  }
  if ((o.rateGiven || o.channelsGiven) && o.file != QLatin1String("-")) {
    *error =
        QStringLiteral("--rate and --channels describe raw sound on standard input (FILE '-')");
    return false;
  }
  o.references += operands;
  *out = o;
  return true;
}

namespace {

int RunTalk(int argc, char** argv) {
  TalkOptions o;
  QString error;
  if (!ParseTalkOptions(argc, argv, &o, &error)) return UsageError(kTalkCommand, error);
  if (o.help) {
    PrintHelp(stdout);
    return kExitOk;
  }
  return TalkOnCameras(o);
}

using S = HelpSection;
using R = OptionRow;

constexpr OptionRow kOwnOptions[] = {
    {kMicOption, "--mic", nullptr, nullptr, S::Options,
     "page live from the default microphone (PipeWire or PulseAudio) until Ctrl-C", R::kOption},
    {OptionId::Group, "--group", nullptr, "NAME", S::Options,
     "adds the inventory's stream cameras of group NAME; repeatable", R::kOption},
    {kTransportOption, "--transport", nullptr, "tcp|udp", S::Options,
     "the sound interleaved on the RTSP connection (tcp, the default) or over UDP", R::kOption},
    {OptionId::TimeLimit, "--time-limit", nullptr, "S", S::Options,
     "give up connecting, or an RTSP request, after S seconds, 1-{talk-time-limit-max}\n"
     "(default {talk-time-limit-default})",
     R::kOption},
    {kRawRateOption, "--rate", nullptr, "HZ", S::Options,
     "with FILE '-': the rate of raw sound, {raw-rate-min}-{raw-rate-max} (default "
     "{raw-rate-default})",
     R::kOption},
    {kChannelsOption, "--channels", nullptr, "N", S::Options,
     "with FILE '-': the channels of raw sound, 1 or 2 (default 1)", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "one JSON object per camera and line on standard output, with the keys\n"
     "camera, url, reached, format, status, packets, bytes, soundMs, ms and error",
     R::kOption},
};

constexpr OptionGroup kOptions[] = {kOwnOptions, kLoudnessOption, kHelpOptionWithAlias};

// The numbers of the help, as their constants have them.
static_assert(kMaxTalkTimeLimitSeconds == 300 && talk::kDefaultRequestMs == 5000);
static_assert(kMinRawRate == 8000 && kMaxRawRate == 96000 && kDefaultRawRate == 16000);
constexpr HelpWord kWords[] = {{"{talk-time-limit-max}", "300"},
                               {"{talk-time-limit-default}", "5"},
                               {"{raw-rate-min}", "8000"},
                               {"{raw-rate-max}", "96000"},
                               {"{raw-rate-default}", "16000"}};

constexpr const char* kExamples[] = {"sonvelle-cli talk group:Shop closing.wav",
                                     "sonvelle-cli talk name:Lobby-2 --mic"};

}  // namespace

constinit const CommandDescriptor kTalkCommand = {
    "talk",
    "play a sound live on stream cameras, or page from the microphone",
    "talk REF... FILE [--loudness LUFS] [--transport tcp|udp]\n"
    "                             [--time-limit S] [--json]\n"
    "talk REF... - [--rate HZ] [--channels N]\n"
    "talk REF... --mic",
    kOptions,
    {},
    kExamples,
    false,
    PrintHelp,
    RunTalk,
    true,
    kWords,
};
