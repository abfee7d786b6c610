// SPDX-License-Identifier: MIT
// sonvelle-cli prepare: any sound file into a camera-ready MP3, with what was found and made.
#include <sys/stat.h>

#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/options/SharedOptions.h"
#include "cli/options/SoundHelp.h"
#include "cli/options/SoundOptions.h"
#include "cli/reports/Messages.h"
#include "cli/reports/PrepareReport.h"
#include "cli/running/PrepareRun.h"
#include "cli/running/SignalWatch.h"
#include "cli/running/SoundLoader.h"

namespace {

// Writing OUT over IN would lose the input if anything went wrong.
bool SameFile(const QString& a, const QString& b) {
  // Compares device and inode numbers, not names, so another spelling of the path, a hard link or
  // a symbolic link to IN is recognised too. When OUT does not exist yet its stat fails, the chain
  // gives false and the run goes on.
  struct stat first {};
  struct stat second {};
  return ::stat(a.toLocal8Bit().constData(), &first) == 0 &&
         ::stat(b.toLocal8Bit().constData(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

constexpr const char* kExamples[] = {
    "sonvelle-cli prepare --loudness -20 doorbell.flac -o doorbell.mp3"};

int RunPrepare(int argc, char** argv) {
  PrepareArgs args;
  QString error;
  if (!ParsePrepareArgs(argc, argv, &args, &error)) return UsageError(kPrepareCommand, error);
  if (args.help) {
    PrintPrepareUsage(stdout);
    return kExitOk;
  }
  if (SameFile(args.input, args.output))
    return UsageError(
        kPrepareCommand,
        QStringLiteral("'%1' is the input itself; name another OUT").arg(args.output));
  // Lives until the function ends, because after the preparation it still supplies the signal's
  // name and the exit status.
  SignalWatch watch;
  const std::string in = args.input.toStdString();
  const std::string out = args.output.toStdString();
  // The callback uses the options it is handed, o, and not args.options, so RunPreparation decides
  // what each call works with. It holds in and out by reference, so both must outlive the call.
  const audio::PrepareResult r = RunPreparation(
      QStringLiteral("preparing"), args.options, watch,
      [&](const audio::PrepareOptions& o) { return LoadedPrepareSound(in, out, o); });
  // Tested before r.ok, so that a stopped run is reported as stopped and not as a failed
  // preparation.
  if (r.cancelled) {
    SayToUser(kPrepareCommand,
              QStringLiteral("stopped by %1; '%2' was not written")
                  .arg(QString::fromLatin1(watch.Signal() != 0 ? watch.SignalName() : "a cancel"),
                       args.output));
    // A cancel that came without a signal has no signal status to give, so it ends as a plain
    // failure.
    return watch.Signal() != 0 ? watch.ExitCode() : kExitFailed;
  }
  if (!r.ok) {
    SayToUser(kPrepareCommand, QString::fromStdString(r.error));
    return kExitFailed;
  }
  // Results reach standard output only after success. The JSON object gets its newline here, while
  // fputs adds none, so the text of PrepareLines must bring its own line ends.
  if (args.json)
    std::printf("%s\n", PrepareJson(args.input, args.output, r).constData());
  else
    std::fputs(PrepareLines(args.input, args.output, r).toLocal8Bit().constData(), stdout);
  return kExitOk;
}

using S = HelpSection;
using R = OptionRow;

// The command's own options are split over three tables so that kOptions can place the shared
// loudness and rate options between them.
constexpr OptionRow kOutputOption[] = {
    {OptionId::Output, "--output", "-o", "FILE", S::Options,
     "the camera-ready MP3 to write (needed)", R::kAliasShown},
};
constexpr OptionRow kStereoOption[] = {
    {OptionId::Stereo, "--stereo", nullptr, nullptr, S::Options,
     "keep two channels (by default the sound is mixed to mono)", R::kOption},
};
constexpr OptionRow kTrimAndJsonOptions[] = {
    {OptionId::Trim, "--trim", nullptr, nullptr, S::Options,
     "cut a sound too long for a slot to the longest that fits, with a short fade-out", R::kOption},
    {kAsIsOption, "--as-is", nullptr, nullptr, S::Options,
     "copy a camera-ready MP3 as it is, even off the target loudness or over the peak ceiling",
     R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "print what was found and made as one JSON object on standard output", R::kOption},
};

constexpr OptionGroup kOptions[] = {kOutputOption, kLoudnessOption,     kStereoOption,
                                    kRateOption,   kTrimAndJsonOptions, kHelpOptionWithAlias};

}  // namespace

constinit const CommandDescriptor kPrepareCommand = {
    "prepare",
    "make any sound file into a camera-ready MP3",
    "prepare [--loudness LUFS] [--stereo] [--rate HZ] [--trim] [--json]\n"
    "                            [--as-is] IN -o OUT",
    kOptions,
    {},
    kExamples,
    false,
    PrintPrepareUsage,
    RunPrepare,
    true,
};
