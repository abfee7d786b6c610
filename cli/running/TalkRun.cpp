// SPDX-License-Identifier: MIT
#include "cli/running/TalkRun.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/reports/Messages.h"
#include "cli/reports/TalkReport.h"
#include "cli/running/SignalWatch.h"
#include "cli/running/SoundLoader.h"
#include "cli/running/StreamCameras.h"
#include "fleet/ShownText.h"
#include "fleet/StreamTalk.h"
#include "talk/MemoryPcmSource.h"
#include "talk/MicSource.h"
#include "talk/StreamPcmSource.h"

// Runs one live talk from the lookup of its references to the exit status. The references that
// cannot be used are reported first, then one sound source is opened, and StreamTalk reads it for
// the cameras while a TalkReport collects their outcomes. A single SignalWatch spans the whole
// run, and its handler changes with the phase: first it cancels a file's preparation, later it
// ends the talk.
extern const CommandDescriptor kTalkCommand;

namespace {

const CommandDescriptor& kTalk = kTalkCommand;

// The sound the options name, ready to read; null with the reason said. A signal during the
// preparation cancels it.
std::unique_ptr<talk::PcmSource> OpenSource(const TalkOptions& o, SignalWatch& watch, int* rc) {
  *rc = kExitFailed;
  if (o.mic) {
    auto mic = std::make_unique<talk::MicSource>();
    if (!mic->Open()) {
      SayToUser(kTalk, QString::fromStdString(mic->Error()));
      return nullptr;
    }
    return mic;
  }
  if (o.file == QLatin1String("-")) {
    talk::StreamPcmOptions raw;
    raw.rate = o.rawRate;
    raw.channels = o.rawChannels;
    auto in = std::make_unique<talk::StreamPcmSource>(STDIN_FILENO, raw);
    if (!in->Open()) {
      SayToUser(kTalk, QString::fromStdString(in->Error()));
      return nullptr;
    }
    return in;
  }
  // Prepared as for an upload, then kept as PCM for the encoders of each camera's format.
  std::atomic<bool> cancel{false};
  watch.OnSignal([&cancel] { cancel = true; });
  audio::PcmOptions options;
  options.loudnessLufs = o.prepare.loudnessLufs;
  options.cancel = &cancel;
  audio::PcmResult pcm = LoadedPreparePcm(o.file.toStdString(), options);
  // The handler refers to the local cancel flag, so it is taken off before a return can end the
  // flag's life.
  watch.OnSignal(nullptr);
  // The signal is tested as well, since it may come when the preparation has already finished.
  if (pcm.cancelled || watch.Signal() != 0) {
    SayToUser(kTalk, QStringLiteral("stopped by %1 before anything was sent")
                         .arg(QString::fromLatin1(watch.SignalName())));
    *rc = watch.ExitCode();
    return nullptr;
  }
  if (!pcm.ok) {
    SayToUser(kTalk, QString::fromStdString(pcm.error));
    return nullptr;
  }
  // The length is samples over rate for one channel: 80000 samples at 16000 give 5.0 s. It is
  // worked out before the samples are moved away below.
  SayToUser(kTalk, QStringLiteral("prepared: %1 s at %2 LUFS")
                       .arg(double(pcm.samples.size()) / pcm.rate, 0, 'f', 1)
                       .arg(pcm.loudnessAfter, 0, 'f', 1));
  return std::make_unique<talk::MemoryPcmSource>(std::move(pcm.samples), pcm.rate, 1);
}

}  // namespace

int TalkOnCameras(const TalkOptions& o) {
  const StreamCameraSet named = FindStreamCameras(o.references);
  for (const QString& problem : named.problems) SayToUser(kTalk, problem);
  for (const QString& camera : named.slotCameras)
    SayToUser(kTalk, QStringLiteral("%1 is a slot camera: use upload and play, or announce")
                         .arg(ShownText(camera)));
  const std::vector<StreamCamera>& cameras = named.cameras;
  // Unusable references do not stop the talk to the other cameras, but they still make the final
  // status kExitFailed.
  const bool allFound = named.problems.isEmpty() && named.slotCameras.isEmpty();
  if (cameras.empty()) {
    SayToUser(kTalk, QStringLiteral("no stream camera to talk to"));
    return kExitFailed;
  }
  // Before any thread starts, so that every thread leaves the signals to the watch.
  SignalWatch watch;
  int rc = kExitOk;
  std::unique_ptr<talk::PcmSource> source = OpenSource(o, watch, &rc);
  // OpenSource leaves rc at kExitFailed even when it succeeds, so rc has a meaning only beside a
  // null source.
  if (!source) return rc;

  StreamTalkPlan plan;
  plan.cameras = cameras;
  plan.transport = o.transport;
  plan.requestMs = o.requestMs;
  StreamTalk talking(std::move(plan));
  TalkReport report(kTalk, cameras, o.json, QStringLiteral("talked live"), watch);
  watch.OnSignal([&] {
    talking.Cancel();
    source->Stop();  // a live source's reading waits for this
  });
  const std::vector<CameraOutcome> rows = talking.Run(*source, report);
  // The handler refers to talking and source, both locals, so it must not outlast them.
  watch.OnSignal(nullptr);
  // Failing to keep the results is told to the user but leaves the exit status as it is.
  if (QString why; !RecordTalkResults(cameras, rows, &why))
    SayToUser(kTalk, QStringLiteral("the cameras' results were not kept: ") + why);
  if (!source->Error().empty()) SayToUser(kTalk, QString::fromStdString(source->Error()));
  const int unsucceeded = report.Finish();
  // A signal outranks the outcomes, so a stopped talk returns the signal's status even if cameras
  // failed too.
  if (watch.Signal() != 0) return watch.ExitCode();
  return unsucceeded > 0 || !allFound || !source->Error().empty() ? kExitFailed : kExitOk;
}
