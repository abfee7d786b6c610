// SPDX-License-Identifier: MIT
#include "fleet/CameraSearch.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "discovery/CameraFilter.h"
#include "discovery/FinderMessage.h"
#include "finder/PelqFinder.h"
#include "fleet/CameraSet.h"

namespace {

// The library ends a search on its own well before this; it only guards against a lost end.
constexpr auto kSearchLimit = std::chrono::seconds(10);

// Runs the library's posted tasks on this thread, the way a window's message loop would.
struct TaskQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<void (*)(void*), void*>> tasks;
};

// The context handed to both callbacks. It lives on RunCameraSearch's stack, so it is valid only
// during that call.
struct SearchRun {
  CameraSearch* search = nullptr;
  bool done = false;
  TaskQueue queue;
};

void PostTask(void* context, void (*task)(void*), void* arg) {
  TaskQueue* queue = &static_cast<SearchRun*>(context)->queue;
  {
    std::lock_guard lock(queue->mutex);
    queue->tasks.emplace_back(task, arg);
  }
  // Signalled after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  queue->ready.notify_one();
}

intptr_t OnNotify(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* run = static_cast<SearchRun*>(context);
  if (message != WM_FINDER_NOTIFY) return 0;
  if (wParam == FINDER_NOTIFY_DONE) {
    run->done = true;
  } else if (wParam == FINDER_NOTIFY_CAMERA && lParam != 0) {
    // For a camera message lParam carries the address of the raw record, which is read before this
    // call returns.
    const auto* record = reinterpret_cast<const uint8_t*>(lParam);
    if (!run->search->anyModel && !discovery::IsAcceptedCamera(discovery::RecordFrom(record))) {
      ++run->search->leftOut;
      return 0;
    }
    if (run->search->onCamera)
      run->search->onCamera(discovery::ReadCameraRecord(discovery::RecordFrom(record)));
  }
  return 0;
}

}  // namespace

// Starts a search, then runs its posted tasks on the calling thread until OnNotify sets done.
// NotStarted means that no handle could be made; a setup call that fails gives DidNotEnd, as the
// time limit does. Cameras reported before that stay reported.
SearchEnd RunCameraSearch(CameraSearch* search) {
  SearchRun run;
  run.search = search;
  PelqHandle handle = PelqCreateSearch(0);
  if (handle == nullptr) return SearchEnd::NotStarted;
  const PelqWindow target{&run, PostTask, OnNotify};
  bool ok = PelqSetNotifyWindow(handle, &target, WM_FINDER_NOTIFY) == 0 &&
            PelqAddSearchTargets(handle, search->targets.c_str()) == 0 &&
            PelqStartSearch(handle, 1) == 0;
  // Fixed once, so each wait gets only what is left of the limit. Tasks already queued are still
  // taken after it, because the wait checks its condition first.
  const auto end = std::chrono::steady_clock::now() + kSearchLimit;
  while (ok && !run.done) {
    std::unique_lock lock(run.queue.mutex);
    if (!run.queue.ready.wait_until(lock, end, [&] { return !run.queue.tasks.empty(); })) {
      ok = false;
      break;
    }
    const auto [task, arg] = run.queue.tasks.front();
    run.queue.tasks.pop_front();
    // Released before the task runs: a task that posts another would otherwise block in PostTask
    // on this same mutex.
    lock.unlock();
    task(arg);
  }
  PelqDestroySearch(handle);
  // Tasks still queued belong to a destroyed search; running them only frees them.
  for (const auto& [task, arg] : run.queue.tasks) task(arg);
  return ok ? SearchEnd::Done : SearchEnd::DidNotEnd;
}

SearchAdded AddSearchedCameras(bool anyModel, CameraSet* set,
                               const std::function<void(const discovery::CameraFields&)>& unusable,
                               const std::function<void(const discovery::CameraFields&)>& taken) {
  CameraSearch search;
  search.anyModel = anyModel;
  SearchAdded result;
  search.onCamera = [&](const discovery::CameraFields& camera) {
    in_addr address{};
    const QByteArray ip = camera.ipAddress.toLatin1();
    if (camera.httpPort == 0 || ::inet_pton(AF_INET, ip.constData(), &address) != 1 ||
        QString::fromLatin1(ip) != camera.ipAddress) {
      if (unusable) unusable(camera);
      return;
    }
    ++result.added;
    // The result is ignored, so taken also hears of a camera the set already held.
    set->Add(CameraAddress{camera.ipAddress, camera.httpPort});
    if (taken) taken(camera);
  };
  result.end = RunCameraSearch(&search);
  result.leftOut = search.leftOut;
  return result;
}
