// SPDX-License-Identifier: MIT
// Threads with a waitable end. The state is shared by the running thread and
// the handle, so it lives until both the body has returned and the handle is closed.
#include "platform/threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::threads {

// Named, not anonymous: a batched build includes this file, and the handle below holds it.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  uint32_t exitCode = StillActive;
};

struct ThreadObject {
  std::shared_ptr<ThreadState> state;
};

ThreadHandle CreateThread(std::function<uint32_t()> body) {
  if (!body) return nullptr;
  auto state = std::make_shared<ThreadState>();
  auto* handle = new ThreadObject{state};
  try {
    std::thread worker([state, body = std::move(body)]() mutable {
      const uint32_t code = body();
      body = nullptr;  // the body's captures go before anyone is told the thread ended
      std::lock_guard<std::mutex> lock(state->mutex);
      state->exitCode = code;
      state->done = true;
      state->ended.notify_all();
    });
    worker.detach();
  } catch (const std::system_error&) {
    delete handle;
    return nullptr;
  }
  return handle;
}

uint32_t WaitForSingleObject(ThreadHandle thread, uint32_t milliseconds) {
  if (thread == nullptr) return WaitFailed;
  ThreadState& state = *thread->state;
  std::unique_lock<std::mutex> lock(state.mutex);
  if (milliseconds == Infinite) {
    state.ended.wait(lock, [&] { return state.done; });
    return WaitObject0;
  }
  const bool done = state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                         [&] { return state.done; });
  return done ? WaitObject0 : WaitTimeout;
}

bool GetExitCodeThread(ThreadHandle thread, uint32_t* exitCode) {
  if (thread == nullptr || exitCode == nullptr) return false;
  std::lock_guard<std::mutex> lock(thread->state->mutex);
  *exitCode = thread->state->done ? thread->state->exitCode : StillActive;
  return true;
}

bool CloseHandle(ThreadHandle thread) {
  if (thread == nullptr) return false;
  delete thread;
  return true;
}

}  // namespace platform::threads
