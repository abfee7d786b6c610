// SPDX-License-Identifier: MIT
#include "talk/TalkGroup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "talk/LevelMeter.h"
#include "talk/Pacer.h"
#include "talk/RtpHeader.h"
#include "talk/RtspSession.h"
#include "talk/TalkEncoder.h"

namespace talk {

namespace {

// Opening (and closing) waits on the cameras, so many at once; bounded so that a list of
// hundreds does not start hundreds of threads.
constexpr size_t kMaxParallel = 32;
// Under the sessions' 100 ms so a late wake-up still keeps every camera served in time.
constexpr int64_t kServiceNs = 50'000'000;
// How often an encoder with nothing ready is asked again.
constexpr int64_t kPollNs = 2'000'000;
// A prepared sound is read and encoded this far ahead of the clock, and no further.
constexpr int64_t kAheadNs = 1'000'000'000;
// Carries one talk from opening the sessions to closing them. Run opens the sessions in parallel,
// gathers the opened ones into groups that share an encoder, then lets a SourceReader push PCM
// into the encoders on its own thread while the calling thread pulls packets, paces them and sends
// each active member its own rewritten copy. The two threads meet in the encoders and in the
// reader's stop flag; the reader's error text is read after the join. A camera that fails is ended
// alone, and its row keeps the first error.
constexpr int kBlocksPerSecond = 50;

int64_t MsBetween(int64_t startNs, int64_t nowNs) { return (nowNs - startNs) / 1'000'000; }

// Workers draw indices from one shared counter, so a slow item holds up its own worker alone. With
// 40 items, 32 threads start and whichever finishes first takes index 32. Returns when all work is
// done; work runs concurrently, so it must lock whatever it shares between indices.
template <typename Work>
void ForEachAtOnce(size_t count, Work work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  const size_t threads = std::min(count, kMaxParallel);
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

struct SendGroup {
  TalkFormat format;
  std::unique_ptr<TalkEncoder> encoder;
  std::vector<int> members;  // indices into the plan
  std::vector<EncodedPacket> queue;
  // A placeholder: the real clock is set when the first packet is at hand, and paced tells the two
  // apart.
  Pacer pacer{0, 1};
  bool paced = false;  // the clock has started
  bool failed = false;
};

// Reads the source and feeds every group's encoder; ends them all when the sound ends.
struct SourceReader {
  PcmSource& source;
  // The reader thread walks this vector without a lock, so no group may be added or removed while
  // it runs.
  std::vector<SendGroup>& groups;
  TalkObserver& observer;
  int64_t startNs;
  std::atomic<bool> stop{false};
  std::string error;  // written before the encoders are finished

  // Ends on stop, at the end of the sound (0 frames) or on a read error (below 0). Each way leads
  // to Finish, without which the sending loop would keep polling encoders that never end.
  void Run() {
    const int rate = std::max(source.Rate(), 1);
    const int channels = std::max(source.Channels(), 1);
    // A fiftieth of a second, but at least 64 frames: 8000 Hz stereo gives 160 frames, so 320
    // samples.
    std::vector<int16_t> block(size_t(std::max(rate / kBlocksPerSecond, 64) * channels));
    uint64_t framesRead = 0;
    while (!stop) {
      if (!source.Live()) {
        // Sound read so far against time passed: 16000 frames at 8000 Hz are 2 s, so 0.9 s after
        // the start the reader is 1.1 s ahead and waits. The waits are 10 ms each, so stop is soon
        // noticed.
        const int64_t readNs = int64_t(framesRead * 1'000'000'000 / uint64_t(rate));
        if (readNs - (MonotonicNs() - startNs) > kAheadNs) {
          SleepUntilNs(MonotonicNs() + kPollNs * 5);
          continue;
        }
      }
      const long frames = source.Read(block.data(), long(block.size()) / channels);
      // The fallback text keeps error from staying empty after a failure: Run tells a failed read
      // from a normal end by that alone.
      if (frames < 0) error = source.Error().empty() ? "read failed" : source.Error();
      if (frames <= 0) break;
      framesRead += uint64_t(frames);
      observer.OnLevel(BlockDbfs(block.data(), frames * channels));
      // An encoder that has failed refuses the sound itself: the sending loop says why.
      for (SendGroup& group : groups) group.encoder->Push(block.data(), frames);
    }
    for (SendGroup& group : groups) group.encoder->Finish();
  }
};

}  // namespace

TalkGroup::TalkGroup(TalkPlan plan) : m_plan(std::move(plan)) {}

// Only raises a flag: Run looks at it before opening, before reading and on each sending pass, and
// the sessions hold a pointer to it.
void TalkGroup::Cancel() { m_cancel = true; }

std::vector<TalkOutcome> TalkGroup::Run(PcmSource& source, TalkObserver& observer) {
  const int64_t runStartNs = MonotonicNs();
  const size_t count = m_plan.targets.size();
  std::vector<TalkOutcome> rows(count);
  for (size_t i = 0; i < count; ++i) rows[i].index = int(i);
  // The rows already carry their index and stay NotStarted.
  if (m_cancel) return rows;

  std::vector<std::unique_ptr<RtspSession>> sessions(count);
  std::vector<char> opened(count, 0);
  std::vector<char> served(count, 1);  // false once a Service failed while others opened
  {
    // The sessions open on their own threads; those already open are served from here
    // while the slower ones still open, so none goes unserved for long.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> done(count, 0);
    size_t finished = 0;
    // ForEachAtOnce blocks until the last session is done, so it gets a thread of its own and
    // leaves this one free to serve.
    std::thread opening([&] {
      ForEachAtOnce(count, [&](size_t i) {
        bool open = false;
        if (!m_cancel) {
          // Written without the lock: the serving loop touches a session only after seeing its
          // done flag, which is set under the lock. After a cancel the slot stays null.
          sessions[i] = std::make_unique<RtspSession>(m_plan.targets[i], m_plan.transport,
                                                      m_plan.requestMs, &m_cancel);
          open = sessions[i]->Open();
        }
        std::lock_guard<std::mutex> hold(lock);
        opened[i] = open;
        done[i] = 1;
        ++finished;
        changed.notify_all();
      });
    });
    std::unique_lock<std::mutex> hold(lock);
    int64_t nextServiceNs = MonotonicNs() + kServiceNs;
    while (finished < count) {
      changed.wait_for(
          hold, std::chrono::nanoseconds(std::max<int64_t>(nextServiceNs - MonotonicNs(), 0)));
      // Each finished session wakes the wait early; service still keeps to its 50 ms beat.
      if (MonotonicNs() < nextServiceNs) continue;
      for (size_t i = 0; i < count; ++i) {
        if (done[i] && opened[i] && served[i]) served[i] = sessions[i]->Service(m_plan.stallMs);
      }
      nextServiceNs = MonotonicNs() + kServiceNs;
    }
    hold.unlock();
    opening.join();
  }

  std::vector<char> active(count, 0);
  std::vector<RtpRewrite> rewrites(count);
  std::vector<std::thread> closers;
  // Ends one camera's part, on the thread of Run. Clearing active comes first and keeps the
  // sending loop off a session that a closer thread may now be using. With close false the session
  // either never opened or has already been closed.
  auto end = [&](size_t i, TalkOutcome::End how, const std::string& error, bool close) {
    active[i] = 0;
    rows[i].end = how;
    if (rows[i].error.empty()) rows[i].error = error;
    if (sessions[i] != nullptr && sessions[i]->Status() != 0)
      rows[i].status = sessions[i]->Status();
    rows[i].ms = MsBetween(runStartNs, MonotonicNs());
    // A failing camera's TEARDOWN may wait its whole limit: the others do not wait with it.
    if (close) closers.emplace_back([session = sessions[i].get()] { session->Close(); });
    observer.OnEnded(rows[i]);
  };

  std::vector<SendGroup> groups;
  for (size_t i = 0; i < count; ++i) {
    // Cancelled before its turn came: the row stays NotStarted and OnEnded is not called.
    if (sessions[i] == nullptr) continue;
    if (!opened[i]) {
      const std::string why = sessions[i]->Error().empty() ? "not opened" : sessions[i]->Error();
      end(i, m_cancel ? TalkOutcome::End::Stopped : TalkOutcome::End::Failed, why, false);
      continue;
    }
    const TalkFormat& format = sessions[i]->Format();
    rows[i].format = format.Name();
    if (!served[i]) {
      end(i, TalkOutcome::End::Failed, sessions[i]->Error(), true);
      continue;
    }
    observer.OnOpened(int(i), format);
    // Cameras with the same encoding share one encoder even if their payload types differ, since
    // the rewrite gives each its own.
    auto found = std::find_if(groups.begin(), groups.end(), [&](const SendGroup& group) {
      return group.format.SameEncoding(format);
    });
    if (found == groups.end()) {
      SendGroup group;
      group.format = format;
      group.encoder = std::make_unique<TalkEncoder>();
      // A group that failed to start is kept, so later cameras of that format fail with the same
      // error without another attempt.
      group.failed = !group.encoder->Start(format, source.Rate(), source.Channels());
      groups.push_back(std::move(group));
      found = groups.end() - 1;
    }
    found->members.push_back(int(i));
    rewrites[i] = RandomRewrite(format.payloadType);
    active[i] = 1;
    if (found->failed) end(i, TalkOutcome::End::Failed, found->encoder->Error(), true);
  }

  // Taken after the opening: counted from runStartNs, 5 s of opening would let the reader run 6 s
  // ahead of the sending.
  const int64_t sendStartNs = MonotonicNs();
  SourceReader reader{source, groups, observer, sendStartNs, {}, {}};
  const bool anyActive = std::find(active.begin(), active.end(), 1) != active.end();
  std::thread reading;
  if (anyActive && !m_cancel) reading = std::thread([&reader] { reader.Run(); });

  std::vector<uint8_t> copy;
  int64_t nextServiceNs = sendStartNs + kServiceNs;
  // Nothing joins the reader inside the loop, so joinable here just means that it was started.
  while (reading.joinable() && !m_cancel) {
    const int64_t now = MonotonicNs();
    int64_t wake = nextServiceNs;
    bool more = false;
    for (SendGroup& group : groups) {
      if (group.failed) continue;
      // Does not wait, since another group may have a packet due.
      if (!group.encoder->Pull(&group.queue, 0)) {
        group.failed = true;
        for (int i : group.members) {
          if (active[size_t(i)])
            end(size_t(i), TalkOutcome::End::Failed, group.encoder->Error(), true);
        }
        continue;
      }
      size_t sent = 0;
      for (; sent < group.queue.size(); ++sent) {
        const EncodedPacket& packet = group.queue[sent];
        if (!group.paced) {
          // The clock starts with the first packet, so the encoder's start-up time does not
          // come out as a burst of packets catching up.
          group.pacer =
              Pacer(now - Pacer(0, group.format.rate).DueNs(packet.rtpTime), group.format.rate);
          group.paced = true;
        }
        // A live source sets the pace itself; a prepared sound waits for the pacer. The queue is
        // in time order, so the first packet not yet due ends this group's pass and bounds the
        // sleep.
        const int64_t due = source.Live() ? now : group.pacer.DueNs(packet.rtpTime);
        if (due > now) {
          wake = std::min(wake, due);
          break;
        }
        for (int member : group.members) {
          const size_t i = size_t(member);
          if (!active[i]) continue;
          // The rewrite works in place, and the next member needs the shared packet as the encoder
          // made it.
          copy = packet.bytes;
          RewriteRtp(copy.data(), copy.size(), rewrites[i]);
          if (!sessions[i]->SendRtp(copy.data(), copy.size(), m_plan.stallMs)) {
            end(i, TalkOutcome::End::Failed, sessions[i]->Error(), true);
            continue;
          }
          TalkOutcome& row = rows[i];
          row.packets += 1;
          row.bytes += copy.size() - kRtpHeaderSize;
          if (row.firstPacketMs < 0) row.firstPacketMs = MsBetween(runStartNs, MonotonicNs());
          // The end of this packet in sound time: (7840 + 160) * 1000 / 8000 = 1000 ms.
          row.soundMs = int64_t((packet.rtpTime + packet.durationTicks) * 1000 /
                                uint64_t(std::max(group.format.rate, 1)));
        }
      }
      group.queue.erase(group.queue.begin(), group.queue.begin() + long(sent));
      const bool hasMembers = std::any_of(group.members.begin(), group.members.end(),
                                          [&](int i) { return active[size_t(i)] != 0; });
      // A group whose cameras have all ended must not keep the loop alive.
      if (!hasMembers) continue;
      if (!group.queue.empty()) more = true;
      if (group.queue.empty() && !group.encoder->Ended()) {
        more = true;
        wake = std::min(wake, now + kPollNs);
      }
    }
    if (now >= nextServiceNs) {
      for (size_t i = 0; i < count; ++i) {
        if (active[i] && !sessions[i]->Service(m_plan.stallMs)) {
          end(i, TalkOutcome::End::Failed, sessions[i]->Error(), true);
        }
      }
      nextServiceNs = now + kServiceNs;
      wake = std::min(wake, nextServiceNs);
    }
    // No group with a camera left has packets queued or still to come.
    if (!more) break;
    SleepUntilNs(wake);
  }

  if (reading.joinable()) {
    // The flag goes up before Stop, so a Read that returns is not followed by another. The join
    // must precede any look at reader.error and the end of the groups the reader uses.
    reader.stop = true;
    source.Stop();
    reading.join();
  }
  std::vector<size_t> closing;
  for (size_t i = 0; i < count; ++i) {
    if (active[i]) closing.push_back(i);
  }
  // Closed before end is called, so that the rows take their status and time after the close.
  ForEachAtOnce(closing.size(), [&](size_t k) { sessions[closing[k]]->Close(); });
  for (size_t i : closing) {
    // A cancel outranks a read error.
    if (m_cancel) {
      end(i, TalkOutcome::End::Stopped, "stopped", false);
    } else if (!reader.error.empty()) {
      end(i, TalkOutcome::End::Failed, "the sound could not be read: " + reader.error, false);
    } else {
      end(i, TalkOutcome::End::Succeeded, "", false);
    }
  }
  // The closers hold plain pointers into sessions, which is destroyed when Run returns.
  for (std::thread& closer : closers) closer.join();
  return rows;
}

}  // namespace talk
