// SPDX-License-Identifier: MIT
#include "cli/FleetRun.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/CameraSearch.h"
#include "cli/CameraSet.h"
#include "cli/FleetChain.h"
#include "cli/FleetOptions.h"
#include "cli/FleetReport.h"
#include "cli/MusicMessages.h"
#include "cli/ShownText.h"
#include "cli/SignalWatch.h"
#include "music/CameraMusic.h"
#include "music/UploadBody.h"

namespace {

// How often the live lines are redrawn while nothing ends.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

// Adds the cameras a search finds. A camera is reached at the address its record gives,
// which must be an IPv4 address: any other text from the network is not followed.
int AddSearchedCameras(MusicCommand command, const MusicOptions& o, CameraSet* set) {
  CameraSearch search;
  search.anyModel = o.anyModel;
  int found = 0;
  search.onCamera = [&](const discovery::CameraFields& camera) {
    in_addr address{};
    const QByteArray ip = camera.ipAddress.toLatin1();
    // toLatin1 replaces characters it cannot hold, so the text is compared with its way back: the
    // address that was checked must be the very one that is used later.
    if (camera.httpPort == 0 || ::inet_pton(AF_INET, ip.constData(), &address) != 1 ||
        QString::fromLatin1(ip) != camera.ipAddress) {
      SayToUser(command,
                QStringLiteral("camera '%1' (MAC %2) gives no usable address ('%3' port %4); "
                               "left out")
                    .arg(ShownText(camera.cameraName), ShownText(camera.macText),
                         ShownText(camera.ipAddress))
                    .arg(camera.httpPort));
      return;
    }
    // Counts what the search found, not the size of the set, so an empty search fails the command
    // even when --camera named others.
    ++found;
    set->Add(CameraAddress{camera.ipAddress, camera.httpPort});
  };
  switch (RunCameraSearch(&search)) {
    case SearchEnd::NotStarted:
      SayToUser(command, QStringLiteral("the camera search could not be started"));
      return kExitFailed;
    case SearchEnd::DidNotEnd:
      SayToUser(command, QStringLiteral("the camera search did not end"));
      return kExitFailed;
    case SearchEnd::Done: break;
  }
  if (found == 0) {
    QString message = QStringLiteral("--all: no camera answered the search");
    if (search.leftOut > 0)
      message = QStringLiteral(
                    "--all: no camera of the accepted vendor and models answered the search "
                    "(%1 other camera(s) did; --any-model takes them)")
                    .arg(search.leftOut);
    SayToUser(command, message);
    return kExitFailed;
  }
  return kExitOk;
}

// Every file's upload body, built once for all cameras.
bool BuildBodies(const MusicOptions& o, SharedBodyJob* job) {
  // Slots and files are paired by index, so the two lists must have the same length.
  for (qsizetype i = 0; i < o.uploadSlots.size(); ++i) {
    SharedBodyJob::Entry entry;
    entry.slot = o.uploadSlots[i];
    entry.body = UploadBody::Build(entry.slot, o.uploadFiles[i]);
    // One unreadable file ends the command for all cameras. This happens before any worker exists,
    // so no camera is left with part of the files.
    if (entry.body == nullptr) {
      SayToUser(
          MusicCommand::Upload,
          QStringLiteral("slot %1 ('%2') was not uploaded to any camera: the file could not be "
                         "read (nothing was sent)")
              .arg(entry.slot)
              .arg(o.uploadFiles[i]));
      return false;
    }
    job->entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

int RunFleet(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic) {
  CameraSet set;
  // Named cameras come first, then those from files, then those from the search; rows and work
  // follow this set.
  for (const CameraAddress& camera : o.cameras) set.Add(camera);
  // Read while Ctrl-C still ends the program: a list typed on a terminal may never end.
  for (const QString& file : o.cameraFiles) {
    QString error;
    if (!ReadCameraList(file, &set, &error)) return UsageError(command, error);
  }
  // Before any thread is started, so that every one of them leaves the signals to the watch.
  SignalWatch watch;
  if (o.allCameras) {
    if (const int rc = AddSearchedCameras(command, o, &set); rc != kExitOk) return rc;
  }
  if (set.Size() == 0)
    return UsageError(command, QStringLiteral("the cameras files name no camera"));
  // A signal during the search ends the run here, before the upload bodies are built.
  if (watch.Signal() != 0) {
    SayToUser(command, QStringLiteral("stopped by %1 before any request went out")
                           .arg(QString::fromLatin1(watch.SignalName())));
    return watch.ExitCode();
  }

  FleetWork work;
  work.command = command;
  work.options = &o;
  work.makeMusic = makeMusic;
  // Lives in this function, because the workers read it through work.uploads until they are
  // joined.
  SharedBodyJob uploads;
  if (command == MusicCommand::Upload) {
    if (!BuildBodies(o, &uploads)) return kExitFailed;
    work.uploads = &uploads;
  }

  const QList<CameraAddress>& cameras = set.Cameras();
  const int count = static_cast<int>(cameras.size());
  // More workers than cameras would have nothing to do: 3 cameras and 8 jobs give 3. The set is
  // not empty here, so there is at least one.
  const int jobs = std::min(FleetJobs(command, o), count);
  const FleetReport::Mode mode = o.json                         ? FleetReport::Mode::Json
                                 : ::isatty(STDOUT_FILENO) == 1 ? FleetReport::Mode::Live
                                                                : FleetReport::Mode::Lines;
  work.began = FleetClock::now();
  // One slot per worker, reused from camera to camera. The array must stay in place while the
  // report and the workers point into it.
  const std::unique_ptr<LiveSlot[]> live(new LiveSlot[static_cast<size_t>(jobs)]);
  FleetReport report(command, mode, o, cameras, live.get(), jobs, work.began);

  // Play holds every worker's first request until all of them are ready, then lets them go
  // together, so that the cameras start as close to one moment as they can.
  std::latch start(command == MusicCommand::Play ? jobs : 0);
  std::atomic<int> next{0};
  std::mutex endedMutex;
  std::condition_variable endedWake;
  int workersEnded = 0;
  const auto worker = [&](int w) {
    bool first = command == MusicCommand::Play;
    for (;;) {
      // fetch_add hands an index to one worker and no other. After a signal next is not advanced,
      // so it still marks the first camera that nobody took.
      const int index = watch.Signal() != 0 ? count : next.fetch_add(1);
      if (index >= count) break;
      CameraChain chain(work, index, cameras[index], &live[static_cast<size_t>(w)]);
      // Added before the wait at the latch, so the watch knows this request control while the
      // chain is held there. It must be removed before the iteration ends, as the control dies
      // with the chain.
      watch.Add(chain.Control());
      // Holds the first round alone: with 300 cameras and 256 workers, 256 start together and the
      // other 44 follow as workers come free.
      if (first) start.arrive_and_wait();
      first = false;
      CameraOutcome outcome = chain.Run();
      watch.Remove(chain.Control());
      if (outcome.end == CameraOutcome::End::Stopped)
        outcome.detail = report.StoppedText(outcome, watch.SignalName());
      report.Finished(outcome);
    }
    // A worker that got no camera, because a signal came first, still has to count down; without
    // this the others would wait at the latch for good.
    if (first) start.count_down();
    std::lock_guard lock(endedMutex);
    ++workersEnded;
    endedWake.notify_all();
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(jobs));
  for (int w = 0; w < jobs; ++w) workers.emplace_back(worker, w);
  {
    std::unique_lock lock(endedMutex);
    while (workersEnded < jobs) {
      // Wakes when the last worker ends or when the redraw time is up, whichever comes first.
      endedWake.wait_for(lock, kRedrawEvery, [&] { return workersEnded == jobs; });
      if (mode == FleetReport::Mode::Live && workersEnded < jobs) {
        // Released while drawing, so that a worker about to end does not wait for the terminal.
        lock.unlock();
        report.Redraw();
        lock.lock();
      }
    }
  }
  // After the joins nothing else touches next, the live slots or the report.
  for (std::thread& thread : workers) thread.join();

  // Cameras no worker took: a signal came first.
  for (int index = std::min(next.load(), count); index < count; ++index) {
    CameraOutcome outcome;
    outcome.index = index;
    outcome.camera = cameras[index];
    outcome.end = CameraOutcome::End::NotStarted;
    // No slot was tried, so the row names the first one that would have been.
    if (command == MusicCommand::Upload) outcome.slot = o.uploadSlots.front();
    if (command == MusicCommand::Play) outcome.slot = o.playSlot;
    outcome.error =
        QStringLiteral("not started (stopped by %1)").arg(QString::fromLatin1(watch.SignalName()));
    outcome.detail = outcome.error;
    // Reported like the others, so that the set gives one row per camera even when the run was cut
    // short.
    report.Finished(outcome);
  }
  const int failed = report.Finish(watch.Signal() != 0 ? watch.SignalName() : nullptr);
  // A signal decides the exit status even when no camera failed.
  if (watch.Signal() != 0) return watch.ExitCode();
  return failed > 0 ? kExitFailed : kExitOk;
}
