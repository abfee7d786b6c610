// SPDX-License-Identifier: MIT
#include "agent/Dispatcher.h"

#include <algorithm>

#include "agent/AgentLog.h"
#include "agent/SiteCameras.h"

namespace agent {

// Queues fleet work and runs it on one thread, one ticket at a time. A ticket sits in m_open until
// it is answered, and m_waiting points from each MAC to the ticket and camera index next in line
// for it. Submit fills both, Loop takes a ticket's cameras out and settles their rows, and Stop
// settles what is left. m_mutex guards this state, but the runner and the done callbacks are
// called without it. The worker starts in the constructor, so m_worker has to stay the last
// member.
Dispatcher::Dispatcher(ActionRunner& runner) : m_runner(runner), m_worker([this] { Loop(); }) {}

Dispatcher::~Dispatcher() { Stop(); }

CameraResult Dispatcher::RowFor(const inventory::Camera& camera, bool ok, const QString& cause) {
  return {camera.name.isEmpty() ? camera.host : camera.name, MacKey(camera.mac), ok, cause};
}

// Call it with m_mutex held. The first row for a camera stands and later ones are dropped, so open
// counts down once per camera; true comes back on the step to 0.
bool Dispatcher::Settle(Ticket& ticket, size_t index, CameraResult row) {
  if (ticket.settled[index]) return false;
  ticket.settled[index] = true;
  ticket.rows[index] = std::move(row);
  return --ticket.open == 0;
}

// A ticket closes when its last camera settles, so work needs at least one camera. The done
// callbacks of superseded tickets run here, on the submitter's thread.
bool Dispatcher::Submit(Work work, QString* why) {
  std::vector<TicketPtr> answered;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      *why = QStringLiteral("the agent is stopping");
      return false;
    }
    // m_open also counts the ticket being run, not just those that wait.
    if (m_open.size() >= static_cast<size_t>(kMaxWaitingCommands)) {
      *why = QStringLiteral("%1 commands are waiting already; try again later")
                 .arg(kMaxWaitingCommands);
      return false;
    }
    auto ticket = std::make_shared<Ticket>();
    ticket->order = m_next++;
    ticket->rows.resize(work.cameras.size());
    ticket->settled.assign(work.cameras.size(), false);
    ticket->open = work.cameras.size();
    ticket->work = std::move(work);
    for (size_t i = 0; i < ticket->work.cameras.size(); ++i) {
      const QString mac = ticket->work.cameras[i].mac;
      auto it = m_waiting.find(mac);
      // Say A waits for cameras 1 and 2. If B comes for 2, A's row 2 is settled, its open goes
      // from 2 to 1 and it still runs for 1; if B takes both, A is answered now. A camera already
      // running has left m_waiting and is not disturbed.
      if (it != m_waiting.end()) {
        Ticket& older = *it->second.first;
        const size_t at = it->second.second;
        if (Settle(older, at,
                   RowFor(older.work.cameras[at], false,
                          QStringLiteral("superseded by a later action for this camera"))))
          answered.push_back(it->second.first);
      }
      m_waiting[mac] = {ticket, i};
    }
    m_open.push_back(ticket);
    for (const TicketPtr& t : answered) m_open.erase(std::find(m_open.begin(), m_open.end(), t));
  }
  // The lock is released by now: a callback that submits again would otherwise block on m_mutex.
  m_wake.notify_one();
  for (const TicketPtr& t : answered)
    if (t->work.done) t->work.done(t->work, t->rows);
  return true;
}

void Dispatcher::Loop() {
  for (;;) {
    TicketPtr ticket;
    std::vector<size_t> indexes;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
      if (m_stopping) return;
      // The oldest ticket that still waits for a camera goes first, with all its cameras.
      for (const auto& [mac, at] : m_waiting)
        if (!ticket || at.first->order < ticket->order) ticket = at.first;
      // Taking all of the ticket's waiting cameras together means it is run once; its other
      // cameras are settled already.
      for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.first == ticket) {
          indexes.push_back(it->second.second);
          it = m_waiting.erase(it);
        } else {
          ++it;
        }
      }
    }
    // The map yields the cameras by MAC; sorting brings back the order they were given in.
    std::sort(indexes.begin(), indexes.end());
    std::vector<inventory::Camera> cameras;
    for (size_t i : indexes) cameras.push_back(ticket->work.cameras[i]);
    // Runs without the lock, so that Submit and Stop are not held up by slow cameras.
    const std::vector<CameraResult> rows = m_runner.Run(ticket->work.action, cameras);
    bool last = false;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      for (size_t k = 0; k < indexes.size(); ++k) {
        CameraResult row = k < rows.size()
                               ? rows[k]
                               : RowFor(cameras[k], false, QStringLiteral("not carried out"));
        // Settle stands left of the || so that it is called for each row.
        last = Settle(*ticket, indexes[k], row) || last;
      }
      if (last) m_open.erase(std::find(m_open.begin(), m_open.end(), ticket));
    }
    if (last && ticket->work.done) ticket->work.done(ticket->work, ticket->rows);
  }
}

// Must not be called from a done callback on the worker, which would then join itself. A later
// call finds the thread joined and returns.
void Dispatcher::Stop() {
  std::vector<TicketPtr> answered;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping && !m_worker.joinable()) return;
    m_stopping = true;
  }
  // Cancel comes before the join, which otherwise waits for the running action to end by itself.
  m_runner.Cancel();
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [mac, at] : m_waiting) {
      Ticket& t = *at.first;
      Settle(
          t, at.second,
          RowFor(t.work.cameras[at.second], false, QStringLiteral("the agent stopped before it")));
    }
    m_waiting.clear();
    answered.swap(m_open);
  }
  // Called after the lock is gone, for the same reason as in Submit.
  for (const TicketPtr& t : answered)
    if (t->work.done && t->open == 0) t->work.done(t->work, t->rows);
}

}  // namespace agent
