// SPDX-License-Identifier: MIT
// sonvelle-cli prepare: any sound file into a camera-ready MP3, with what was found and made.
#include <sys/stat.h>

#include <cstdio>

#include "cli/commands/Commands.h"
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
  if (!ParsePrepareArgs(argc, argv, &args, &error)) return UsageError(CliCommand::Prepare, error);
  if (args.help) {
    PrintPrepareUsage(stdout);
    return kExitOk;
  }
  if (SameFile(args.input, args.output))
    return UsageError(
        CliCommand::Prepare,
        QStringLiteral("'%1' is the input itself; name another OUT").arg(args.output));
  SignalWatch watch;
  const std::string in = args.input.toStdString();
  const std::string out = args.output.toStdString();
  const audio::PrepareResult r = RunPreparation(
      QStringLiteral("preparing"), args.options, watch,
      [&](const audio::PrepareOptions& o) { return LoadedPrepareSound(in, out, o); });
  if (r.cancelled) {
    SayToUser(CliCommand::Prepare,
              QStringLiteral("stopped by %1; '%2' was not written")
                  .arg(QString::fromLatin1(watch.Signal() != 0 ? watch.SignalName() : "a cancel"),
                       args.output));
    return watch.Signal() != 0 ? watch.ExitCode() : kExitFailed;
  }
  if (!r.ok) {
    SayToUser(CliCommand::Prepare, QString::fromStdString(r.error));
    return kExitFailed;
  }
  if (args.json)
    std::printf("%s\n", PrepareJson(args.input, args.output, r).constData());
  else
    std::fputs(PrepareLines(args.input, args.output, r).toLocal8Bit().constData(), stdout);
  return kExitOk;
}

}  // namespace

constinit const CommandDescriptor kPrepareCommand = {
    CliCommand::Prepare,
    "prepare",
    "make any sound file into a camera-ready MP3",
    "prepare [--loudness LUFS] [--stereo] [--rate HZ] [--trim] [--json]\n"
    "                            IN -o OUT",
    {},
    kExamples,
    false,
    PrintPrepareUsage,
    RunPrepare,
};
