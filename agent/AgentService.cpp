// SPDX-License-Identifier: MIT
#include "agent/AgentService.h"

#include <unistd.h>

#include "agent/AgentLog.h"
#include "agent/AgentReply.h"
#include "agent/SiteCameras.h"
#include "music/CameraMusic.h"

namespace agent {

namespace {

// Ties the broker link, the rules, the dispatcher and the health rounds into one running agent. A
// message is offered to the publisher, then read as a command, then matched against the rules;
// commands and rules both become Work for the dispatcher, whose done callback reports the outcome.
// Cameras are resolved from the inventory file for each command and firing, so edits to it take
// effect without a restart. The dispatcher exists only between Start and Stop, which is why each
// Submit tests the pointer first.
FleetSettings SettingsOf(const AgentConfig& c) {
  FleetSettings s;
  s.sounds = c.sounds;
  s.soundSlot = c.soundSlot;
  s.announceSlot = c.announceSlot;
  s.voice = c.voice;
  return s;
}

// How long a clean stop waits for the broker to take "offline".
constexpr int kOfflineWaitMs = 3000;

}  // namespace

// The parameter is moved into m_setup first, so the later members are built from m_setup and not
// from setup. The lambdas capture this and use other members only when they are called.
AgentService::AgentService(AgentSetup setup)
    : m_setup(std::move(setup)),
      m_topics{m_setup.config.site},
      m_rules(m_setup.config.rules),
      m_actions(SettingsOf(m_setup.config)),
      m_publisher(
          HaNames{m_setup.config.site, m_setup.config.discoveryPrefix},
          [this](const QString& t, const QByteArray& p, bool retain) {
            return m_link.Publish(t, p, retain);
          },
          [this] { return CurrentInventory(); }),
      m_stopAfter([this](const std::vector<inventory::Camera>& cameras) {
        // The stop that ends a timed play takes the same road as a command, so it too can be
        // superseded by a newer action for the camera. Nobody waits for a reply to it; the outcome
        // only goes to the publisher.
        Work work;
        work.action.kind = ActionKind::Stop;
        work.actionName = ActionName(ActionKind::Stop);
        work.cameras = cameras;
        work.source = QStringLiteral("a play's duration");
        work.done = [this](const Work& w, const std::vector<CameraResult>& rows) {
          NoteResults(w.actionName, rows);
        };
        QString why;
        if (!m_dispatcher || !m_dispatcher->Submit(std::move(work), &why))
          Log(LogLevel::Warning,
              QStringLiteral("a play's duration ended but its stop was not carried out: %1")
                  .arg(why));
      }) {}

AgentService::~AgentService() { Stop(); }

// The dispatcher is made before the link starts, because a message may arrive as soon as the link
// is up. The monitor comes last, once the link has started. When the link cannot start, the
// dispatcher stays and is ended by Stop, at the latest from the destructor.
bool AgentService::Start(std::string* why) {
  m_dispatcher = std::make_unique<Dispatcher>(m_actions);
  LinkSettings s;
  s.host = m_setup.config.brokerHost.toStdString();
  s.port = m_setup.config.brokerPort;
  s.user = m_setup.credentials.user;
  s.password = m_setup.credentials.password;
  s.caFile = m_setup.config.brokerCa.toStdString();
  // The process id keeps two agents of one site on a machine apart: for the site home and process
  // 4242 the id is sonvelle-agent-home-4242.
  s.clientId =
      "sonvelle-agent-" + m_setup.config.site.toStdString() + "-" + std::to_string(getpid());
  s.statusTopic = m_topics.Status().toStdString();
  s.subscriptions = m_topics.CommandFilters() + m_rules.Filters() + m_publisher.Filters();
  if (!m_link.Start(
          std::move(s), [this](const QString& t, const QByteArray& p) { OnMessage(t, p); }, why))
    return false;
  // The health rounds read and keep their states in the inventory this agent serves.
  health::MonitorSettings h;
  h.inventoryFile = m_setup.inventoryFile;
  h.interval = std::chrono::seconds(m_setup.config.checkIntervalSeconds);
  h.check.spread = h.interval;
  h.searchEvery = std::chrono::seconds(m_setup.config.searchIntervalSeconds);
  h.check.makeMusic = [](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  m_monitor = std::make_unique<health::HealthMonitor>(h);
  m_monitor->Start(m_publisher);
  return true;
}

// The order matters. The monitor and the timed stops end first, so they hand in no more work. The
// dispatcher then answers what still waits while the link is up, so those replies can be
// published. Only after the link has stopped is the dispatcher freed, since OnMessage may use it
// until then. A second call finds no dispatcher and returns.
void AgentService::Stop() {
  if (!m_dispatcher) return;
  if (m_monitor) m_monitor->Stop();
  m_stopAfter.Stop();
  m_dispatcher->Stop();
  m_link.Stop(kOfflineWaitMs);  // the network thread is gone after this
  m_dispatcher.reset();
}

void AgentService::Reply(const QByteArray& reply) {
  m_link.Publish(m_topics.Reply(), reply, false);
}

// The text joins action and outcome, for example "stop: ok" or "stop: not carried out".
void AgentService::NoteResults(const QString& action, const std::vector<CameraResult>& rows) {
  for (const CameraResult& r : rows)
    m_publisher.NoteResult(
        r.mac, r.ok ? action + QStringLiteral(": ok") : action + QStringLiteral(": ") + r.cause);
}

// The first taker ends the matter: a message the publisher consumed is no command, and one on a
// command topic fires no rule.
void AgentService::OnMessage(const QString& topic, const QByteArray& payload) {
  if (m_publisher.OnMessage(topic, payload)) return;
  const CommandTarget target = TargetOfTopic(m_topics, topic);
  if (target.kind != TargetKind::None) {
    OnCommand(target, payload);
    return;
  }
  for (const Rule& rule : m_rules.Fire(topic, payload, RuleBook::Clock::now())) OnRule(rule);
}

// The lock covers the read as well as the copy, so callers on different threads see one whole
// inventory. Loading goes into a local, so a failed read cannot spoil the last good one. At the
// start that is the inventory CheckAgentSetup loaded.
inventory::Inventory AgentService::CurrentInventory() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  inventory::Inventory now;
  QString why;
  if (LoadSiteInventory(m_setup.inventoryFile, &now, &why)) {
    m_setup.inventory = now;
  } else {
    Log(LogLevel::Warning, why + QStringLiteral("; the cameras as last read are served"));
  }
  return m_setup.inventory;
}

// out must come in empty: the site case tests it to see whether any camera was found.
bool AgentService::CamerasOf(const CommandTarget& target, std::vector<inventory::Camera>* out,
                             QString* why) {
  const inventory::Inventory inventory = CurrentInventory();
  QStringList references;
  switch (target.kind) {
    case TargetKind::Camera: {
      const QString mac = MacFromKey(target.value);
      // The case is tested apart from the MAC, so a camera answers to one spelling of its key
      // only. The echoed text is cut to 64 characters to keep a long topic out of the reply.
      if (mac.isEmpty() || target.value != target.value.toLower()) {
        *why = QStringLiteral("'%1' is no camera key (twelve lower-case hex digits)")
                   .arg(target.value.left(64));
        return false;
      }
      references.append(QStringLiteral("mac:") + mac);
      break;
    }
    case TargetKind::Group: references.append(QStringLiteral("group:") + target.value); break;
    case TargetKind::Site:
      // Cameras without a MAC are left out, because waiting actions and result rows are told apart
      // by MAC.
      for (const inventory::Camera& c : inventory.cameras())
        if (!c.mac.isEmpty()) out->push_back(c);
      if (out->empty()) {
        *why = QStringLiteral("the site has no camera with a MAC in its inventory");
        return false;
      }
      return true;
    case TargetKind::None: return false;
  }
  return ResolveSiteCameras(inventory, references, out, why);
}

// Every path gives one reply: refuse answers at once, and otherwise the work's done does. Submit
// does not call done when it turns work down, so refusing after it cannot answer twice.
void AgentService::OnCommand(const CommandTarget& target, const QByteArray& payload) {
  const Command command = ParseCommand(payload);
  auto refuse = [&](const QString& cause) {
    Log(LogLevel::Info, QStringLiteral("a command was refused: %1").arg(cause));
    Reply(RefusedReply(command.id, command.actionName, cause));
  };
  if (!command.refused.isEmpty()) return refuse(command.refused);
  Work work;
  QString why;
  if (!CamerasOf(target, &work.cameras, &why)) return refuse(why);
  // Tested here so that a wrong sound name is refused at once, before it takes a place in the
  // queue. The file is looked up again when the work runs, as it may be gone by then.
  if (command.action.kind == ActionKind::Sound &&
      SoundFile(m_setup.config.sounds, command.action.sound, &why).isEmpty())
    return refuse(why);
  work.id = command.id;
  work.actionName = command.actionName;
  work.action = command.action;
  work.source = QStringLiteral("command");
  work.done = [this](const Work& w, const std::vector<CameraResult>& rows) {
    Reply(ResultsReply(w.id, w.actionName, rows));
    NoteResults(w.actionName, rows);
  };
  // Copied because the work is moved away by Submit, while the timed stops still need the list.
  const std::vector<inventory::Camera> cameras = work.cameras;
  if (!m_dispatcher || !m_dispatcher->Submit(std::move(work), &why)) return refuse(why);
  // Reached only when the command was taken, so a refused one leaves earlier timed stops alone.
  // Forget comes before Schedule, or it would drop the stop just set. A play with a duration of 30
  // schedules one after 30 seconds; other actions ignore the duration.
  m_stopAfter.Forget(cameras);
  if (const int seconds = DurationOf(payload);
      seconds > 0 && command.action.kind == ActionKind::Play)
    m_stopAfter.Schedule(cameras, std::chrono::seconds(seconds));
}

// A rule has no one to reply to, so its failures go to the log. Its cameras are resolved again at
// each firing, as the inventory may have changed since the setup was checked.
void AgentService::OnRule(const Rule& rule) {
  Work work;
  QString why;
  if (!ResolveSiteCameras(CurrentInventory(), rule.cameras, &work.cameras, &why) ||
      work.cameras.empty()) {
    Log(LogLevel::Warning,
        QStringLiteral("rule '%1' fired but has no camera now: %2").arg(rule.name, why));
    return;
  }
  Log(LogLevel::Info, QStringLiteral("rule '%1' fired: %2 on %3 camera(s)")
                          .arg(rule.name, ActionName(rule.action.kind))
                          .arg(work.cameras.size()));
  work.action = rule.action;
  work.actionName = ActionName(rule.action.kind);
  work.source = QStringLiteral("rule ") + rule.name;
  // Copied for the callback, which can run after this method has returned and must not hold on to
  // the rule.
  const QString name = rule.name;
  work.done = [this, name](const Work& w, const std::vector<CameraResult>& rows) {
    NoteResults(w.actionName, rows);
    for (const CameraResult& r : rows) {
      if (!r.ok)
        Log(LogLevel::Warning,
            QStringLiteral("rule '%1' on %2 (%3): %4").arg(name, r.camera, r.mac, r.cause));
    }
  };
  if (!m_dispatcher || !m_dispatcher->Submit(std::move(work), &why))
    Log(LogLevel::Warning, QStringLiteral("rule '%1' was not carried out: %2").arg(name, why));
}

}  // namespace agent
