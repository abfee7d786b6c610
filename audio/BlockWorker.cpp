// SPDX-License-Identifier: MIT
// Four blocks of lead are enough to ride over the producer's uneven steps (an encoder frame,
// a decoder's read) without letting memory grow with the sound.
#include "audio/BlockWorker.h"

#include <system_error>

namespace audio {

namespace {
// Passes blocks from Add to one thread, which works them in order. One mutex guards the queue, the
// spare blocks and the flags, and one condition variable serves all waits, so changes are
// announced with notify_all. A refused block sets m_failed, which ends the thread and releases
// waiting callers. Call Finish before destruction if every block matters.
constexpr size_t kQueueDepth = 4;
}  // namespace

template <typename Sample>
BasicBlockWorker<Sample>::BasicBlockWorker(int channels, Work work)
    : m_channels(channels), m_work(std::move(work)) {
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    m_inline = true;
  }
}

template <typename Sample>
BasicBlockWorker<Sample>::~BasicBlockWorker() {
  {
    const std::lock_guard lock(m_mutex);
    // Closing wakes an idle thread; dropping makes it leave although blocks remain. A block
    // already in work is still completed before the join returns.
    m_closing = m_dropping = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

template <typename Sample>
bool BasicBlockWorker<Sample>::Add(const Sample* interleaved, int64_t frames) {
  if (frames <= 0) return !m_failed;
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(m_channels);
  if (m_inline) {
    if (!m_failed && !m_work(interleaved, frames)) m_failed = true;
    return !m_failed;
  }
  std::unique_lock lock(m_mutex);
  // After a refusal nothing empties the queue any more, so waiting for room alone could last
  // forever.
  m_changed.wait(lock, [this] { return m_queue.size() < kQueueDepth || m_failed; });
  if (m_failed) return false;
  std::vector<Sample> block;
  if (!m_spare.empty()) {
    block = std::move(m_spare.back());
    m_spare.pop_back();
  }
  block.assign(interleaved, interleaved + count);
  m_queue.push_back(std::move(block));
  lock.unlock();
  m_changed.notify_all();
  return true;
}

template <typename Sample>
bool BasicBlockWorker<Sample>::Finish() {
  if (m_inline) return !m_failed;
  std::unique_lock lock(m_mutex);
  // The last block leaves the queue before it is worked, so an empty queue alone does not mean
  // done.
  m_changed.wait(lock, [this] { return (m_queue.empty() && !m_busy) || m_failed; });
  return !m_failed;
}

template <typename Sample>
void BasicBlockWorker<Sample>::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
    if (m_dropping || m_queue.empty()) return;
    std::vector<Sample> block = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    // Unlocked during the work, so that Add can queue further blocks meanwhile.
    lock.unlock();
    const bool ok = m_work(block.data(), static_cast<int64_t>(block.size()) / m_channels);
    lock.lock();
    m_busy = false;
    if (!ok) m_failed = true;
    m_spare.push_back(std::move(block));
    m_changed.notify_all();
    if (m_failed) return;
  }
}

template class BasicBlockWorker<float>;
template class BasicBlockWorker<uint8_t>;

}  // namespace audio
