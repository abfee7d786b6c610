// SPDX-License-Identifier: MIT
#include "finder/SearchWorker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "finder/CameraRecordWriter.h"
#include "finder/DiscoveryWire.h"
#include "finder/ProbeTargets.h"
#include "finder/SearchTypes.h"
#include "finder/StoredTargets.h"
#include "finder/TargetPacer.h"

namespace pelq {
namespace {

using Clock = std::chrono::steady_clock;

// Runs one search on its own thread, from probes to the done notification. It plans the
// destinations, sends probes and waits in poll for replies, due probes or the wake pipe until the
// window ends. Replies that match the search become records, which are stored under the search
// mutex before the window is told. Each notification travels as a heap-allocated delivery with its
// own copies of the window and record and a share of the gate, so it does not touch the search
// when it runs later.
struct Delivery {
  std::shared_ptr<DeliveryGate> gate;
  PelqWindow window;
  uint32_t message;
  uintptr_t wParam;
  uint8_t record[PELQ_RECORD_SIZE];
};

// Runs as the posted task and owns its argument, which is freed whether or not the gate was open.
void Deliver(void* arg) {
  Delivery* delivery = static_cast<Delivery*>(arg);
  {
    std::lock_guard lock(delivery->gate->mutex);
    if (delivery->gate->open)
      delivery->window.send(delivery->window.context, delivery->message, delivery->wParam,
                            reinterpret_cast<intptr_t>(delivery->record));
  }
  // Freed after the lock is released, because this delivery may hold the last reference to the
  // gate and its mutex.
  delete delivery;
}

int OpenProbeSocket() {
  // Non-blocking, so the collector can read until recvfrom fails instead of hanging on an empty
  // socket.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Room for a burst of replies from many cameras while this thread catches up.
  const int receiveBuffer = 4 << 20;
  // Without this option, sends to broadcast addresses fail.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // The port stays 0, so the system picks a free one and replies come back to it.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when at least one destination took the probe.
bool SendProbes(int fd, const ProbePlan& plan, const std::vector<uint8_t>& probe) {
  bool sent = false;
  for (const in_addr& target : plan.targets) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(plan.port);
    to.sin_addr = target;
    if (sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
        static_cast<ssize_t>(probe.size()))
      sent = true;
  }
  return sent;
}

// Used by the worker thread alone, so its set of seen cameras needs no lock; only the shared
// camera list does.
class ReplyCollector {
 public:
  ReplyCollector(PelqSearch* search, uint16_t port, uint32_t nonce)
      : m_search(search), m_port(port), m_nonce(nonce) {}

  // Reads the datagrams waiting on the socket; a flood cannot hold the search past its end.
  void Drain(int fd, Clock::time_point end) {
    uint8_t buffer[kMaxDatagram + 1];
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) return;
      // MSG_TRUNC gives the real length, so an oversized datagram fails the length check.
      Take(buffer, static_cast<size_t>(n), from);
      if (m_search->stopping.load() || Clock::now() >= end) return;
    }
  }

 private:
  void Take(const uint8_t* data, size_t size, const sockaddr_in& from) {
    // A reply must come from the port the probes went to; the nonce below then ties it to this
    // search rather than another one.
    if (from.sin_family != AF_INET || ntohs(from.sin_port) != m_port) return;
    if (size > kMaxDatagram) return;
    Reply reply;
    if (DecodeReply(data, size, &reply) != WireError::kNone || reply.nonce != m_nonce) return;
    if (m_seen.size() >= kMaxCamerasPerSearch) return;
    // Port and MAC fill the 64 bits exactly: port 80 with 00:11:22:33:44:55 gives
    // 0x0050001122334455. Answers to the repeated probe are dropped as known, while one device on
    // two ports counts as two cameras.
    uint64_t key = reply.httpPort;
    for (const uint8_t octet : reply.mac) key = key << 8 | octet;
    if (!m_seen.insert(key).second) return;
    CameraEntry entry;
    FillRecord(reply, from.sin_addr, entry.record);
    {
      // Stored before the notification, so the window can look the camera up at once. The lock
      // ends first because PostNotification takes the same mutex, which is not recursive.
      std::lock_guard lock(m_search->mutex);
      m_search->cameras.push_back(entry);
    }
    PostNotification(m_search, FINDER_NOTIFY_CAMERA, entry.record);
  }

  PelqSearch* m_search;
  uint16_t m_port;
  uint32_t m_nonce;
  std::set<uint64_t> m_seen;
};

}  // namespace

// Call without the search mutex. The lock covers only the copying, so the window's post() runs
// without it. Ownership of the delivery passes to the posted task. A null record leaves the copy
// zeroed, and lParam still points to it.
void PostNotification(PelqSearch* search, uintptr_t wParam, const uint8_t* record) {
  auto* delivery = new Delivery{search->gate, {}, 0, wParam, {}};
  {
    std::lock_guard lock(search->mutex);
    delivery->window = search->window;
    delivery->message = search->message;
  }
  if (record != nullptr) std::memcpy(delivery->record, record, PELQ_RECORD_SIZE);
  delivery->window.post(delivery->window.context, Deliver, delivery);
}

namespace {

// The targets given to this search, then the user's stored ones (entries that are not
// targets are skipped: the store's own editors refuse them, so they come from elsewhere).
std::vector<TargetRange> SearchTargetsOf(PelqSearch* search) {
  std::vector<TargetRange> ranges;
  {
    std::lock_guard lock(search->mutex);
    ranges = search->givenTargets;
  }
  ParseTargetList(ReadStoredTargetsFile(SettingsStorePath()), &ranges);
  return ranges;
}

}  // namespace

void RunSearch(PelqSearch* search) {
  const ProbePlan plan = PlanProbes(SearchTargetsOf(search));
  std::random_device random;
  const uint32_t nonce = random();
  const std::vector<uint8_t> probe = EncodeProbe(nonce);
  const int fd = OpenProbeSocket();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(kSearchWindowMs);
  // Probes go out at 0 ms and again at 300 ms, and the search ends at 1000 ms.
  Clock::time_point repeat = start + std::chrono::milliseconds(kProbeRepeatMs);
  TargetPacer pacer(plan.unicast, plan.port, start);
  bool probing = false;
  if (fd >= 0) {
    const bool broadcast = SendProbes(fd, plan, probe);
    const bool unicast = pacer.SendDue(fd, probe, Clock::now());
    // A unicast probe still to come keeps the search alive even when nothing has been sent yet.
    probing = broadcast || unicast || pacer.NextDue(Clock::now()) != Clock::time_point::max();
  }
  ReplyCollector collector(search, plan.port, nonce);
  // Nothing went out, so nothing can answer: end at once rather than wait out the window.
  while (probing && !search->stopping.load()) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    if (repeat != Clock::time_point() && now >= repeat) {
      SendProbes(fd, plan, probe);
      // The default time point marks the repeat as done, so it happens once.
      repeat = Clock::time_point();
    }
    pacer.SendDue(fd, probe, now);
    const Clock::time_point next =
        std::min({repeat != Clock::time_point() ? repeat : end, end, pacer.NextDue(now)});
    // The cast cuts fractions, so one is added: 299.6 ms waits 300. Otherwise the last part of a
    // millisecond would be spent in polls that return at once.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    pollfd fds[2] = {{fd, POLLIN, 0}, {search->wake[0], POLLIN, 0}};
    // After a signal both revents are still 0, so the loop just works out the wait again.
    if (poll(fds, 2, static_cast<int>(wait)) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) collector.Drain(fd, end);
  }
  if (fd >= 0) close(fd);
  // Also posted when no socket could be opened, so the window learns that the search is over. It
  // is left out once destruction has begun.
  if (!search->stopping.load()) PostNotification(search, FINDER_NOTIFY_DONE, nullptr);
}

}  // namespace pelq
