// SPDX-License-Identifier: MIT
#pragma once
// One consumer of sample blocks on a thread of its own, a few blocks behind the producer: the
// meters and the encoder each see every block, in order, as they would on the caller's thread,
// so what they compute is the same to the bit. A bounded queue keeps memory small.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// Sample: float for sound, uint8_t for encoded bytes (one "channel").
template <typename Sample>
class BasicBlockWorker {
 public:
  // work returns false to refuse further blocks (an encoder that cannot write).
  using Work = std::function<bool(const Sample* interleaved, int64_t frames)>;
  BasicBlockWorker(int channels, Work work);
  BasicBlockWorker(const BasicBlockWorker&) = delete;
  BasicBlockWorker& operator=(const BasicBlockWorker&) = delete;
  // Drops what is still queued.
  ~BasicBlockWorker();

  // Copies the block; waits while the queue is full. False once work has refused a block.
  bool Add(const Sample* interleaved, int64_t frames);
  // Waits until every block added has been worked; false when work refused one.
  bool Finish();

 private:
  void Run();

  int m_channels;
  Work m_work;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::vector<Sample>> m_queue;
  std::vector<std::vector<Sample>> m_spare;  // emptied blocks, reused
  bool m_closing = false, m_dropping = false, m_busy = false;
  std::atomic<bool> m_failed{false};
  bool m_inline = false;  // no thread could start: the caller works each block itself
  std::thread m_thread;
};

extern template class BasicBlockWorker<float>;
extern template class BasicBlockWorker<uint8_t>;
using BlockWorker = BasicBlockWorker<float>;
using ByteWorker = BasicBlockWorker<uint8_t>;

}  // namespace audio
