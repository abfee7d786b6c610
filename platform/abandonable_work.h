// SPDX-License-Identifier: MIT
#pragma once
// One piece of work on a thread of its own, for an owner that must not wait for it: its result
// goes to a callback on that thread, unless the owner has abandoned the work first. The thread
// keeps the shared part alive, so abandoned work may end after its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/threads.h"

namespace platform::threads {

template <class Result>
class AbandonableWork {
 public:
  using Deliver = std::function<void(const Result& result)>;

  // Starts work at once. Abandoning calls cancel (which may cut the work short) and then
  // waits at most abandonWaitMs for the thread before letting it finish by itself.
  AbandonableWork(std::function<Result()> work, Deliver deliver, uint32_t abandonWaitMs,
                  std::function<void()> cancel = {})
      : m_shared(std::make_shared<Shared>()),
        m_cancel(std::move(cancel)),
        m_abandonWaitMs(abandonWaitMs) {
    m_shared->deliver = std::move(deliver);
    m_thread = CreateThread([shared = m_shared, work = std::move(work)]() -> uint32_t {
      const Result result = work();
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (!shared->abandoned && shared->deliver) shared->deliver(result);
      return 0;
    });
  }
  // Abandons the work: once this returns, deliver is never called.
  ~AbandonableWork() {
    {
      std::lock_guard<std::mutex> lock(m_shared->mutex);
      m_shared->abandoned = true;
      m_shared->deliver = nullptr;
    }
    if (m_cancel) m_cancel();
    if (m_thread != nullptr) {
      WaitForSingleObject(m_thread, m_abandonWaitMs);
      CloseHandle(m_thread);
    }
  }
  AbandonableWork(const AbandonableWork&) = delete;
  AbandonableWork& operator=(const AbandonableWork&) = delete;

  // False when no thread could be started; nothing is delivered then.
  bool Started() const { return m_thread != nullptr; }

 private:
  struct Shared {
    std::mutex mutex;
    bool abandoned = false;
    Deliver deliver;
  };
  std::shared_ptr<Shared> m_shared;
  std::function<void()> m_cancel;
  uint32_t m_abandonWaitMs;
  ThreadHandle m_thread = nullptr;
};

}  // namespace platform::threads
