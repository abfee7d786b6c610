// SPDX-License-Identifier: MIT
#pragma once
// The agent's one worker: actions wait per camera, at most one each (a newer action for a
// camera replaces the waiting one, whose command hears it was superseded), and at most
// kMaxWaitingCommands commands wait at all, so a flood is coalesced and bounded, never queued
// without end. Each command is answered once, when all its cameras are through.
#include <QJsonValue>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/AgentAction.h"
#include "inventory/Camera.h"

namespace agent {

inline constexpr int kMaxWaitingCommands = 64;

struct CameraResult {
  QString camera;  // its name, or its address when it has none
  QString mac;     // twelve lower-case hex digits
  bool ok = false;
  QString cause;  // why not, when !ok
};

// Carries an action out on cameras, in the worker; Cancel comes from another thread and
// abandons what is in flight.
class ActionRunner {
 public:
  virtual ~ActionRunner() = default;
  virtual std::vector<CameraResult> Run(const Action& action,
                                        const std::vector<inventory::Camera>& cameras) = 0;
  virtual void Cancel() = 0;
};

struct Work {
  QJsonValue id;
  QString actionName;
  Action action;
  std::vector<inventory::Camera> cameras;
  QString source;  // "command" or "rule NAME", for the log
  // Told once, with a row per camera in the order given; empty for a rule's work.
  std::function<void(const Work&, const std::vector<CameraResult>&)> done;
};

class Dispatcher {
 public:
  explicit Dispatcher(ActionRunner& runner);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False, with why, when too many commands wait or the dispatcher is stopping; the work is
  // then not taken and its done is not called.
  bool Submit(Work work, QString* why);
  // Abandons what runs, answers what waits as not carried out, and joins the worker.
  void Stop();

 private:
  struct Ticket {
    Work work;
    std::vector<CameraResult> rows;
    std::vector<bool> settled;
    size_t open = 0;
    uint64_t order = 0;
  };
  using TicketPtr = std::shared_ptr<Ticket>;
  void Loop();
  // Settles one camera of a ticket; returns the ticket when that was its last.
  static bool Settle(Ticket& ticket, size_t index, CameraResult row);
  static CameraResult RowFor(const inventory::Camera& camera, bool ok, const QString& cause);

  ActionRunner& m_runner;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  uint64_t m_next = 0;
  std::map<QString, std::pair<TicketPtr, size_t>> m_waiting;  // by MAC: ticket, camera index
  std::vector<TicketPtr> m_open;                              // not yet answered
  std::thread m_worker;
};

}  // namespace agent
