// SPDX-License-Identifier: MIT
#pragma once
// The running agent: messages from the broker become commands and rule firings, those become
// fleet work for the dispatcher, and each command's outcome goes back as one reply.
#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

#include "agent/AgentCommand.h"
#include "agent/AgentSetup.h"
#include "agent/Dispatcher.h"
#include "agent/FleetActions.h"
#include "agent/MqttLink.h"
#include "agent/RuleBook.h"
#include "agent/SitePublisher.h"
#include "agent/StopAfter.h"
#include "health/HealthMonitor.h"

namespace agent {

class AgentService {
 public:
  explicit AgentService(AgentSetup setup);
  ~AgentService();

  // Connects (or keeps trying) and starts serving; false with why when it cannot start at all.
  bool Start(std::string* why);
  // Ends what runs, answers what waits, says "offline" and disconnects.
  void Stop();

 private:
  void OnMessage(const QString& topic, const QByteArray& payload);
  void OnCommand(const CommandTarget& target, const QByteArray& payload);
  void OnRule(const Rule& rule);
  // The inventory as the file has it now; the last good one when it cannot be read.
  inventory::Inventory CurrentInventory();
  bool CamerasOf(const CommandTarget& target, std::vector<inventory::Camera>* out, QString* why);
  void Reply(const QByteArray& reply);
  // Each camera's outcome becomes its "last_result".
  void NoteResults(const QString& action, const std::vector<CameraResult>& rows);

  AgentSetup m_setup;
  SiteTopics m_topics;
  RuleBook m_rules;
  FleetActions m_actions;
  std::unique_ptr<Dispatcher> m_dispatcher;
  MqttLink m_link;
  SitePublisher m_publisher;
  std::unique_ptr<health::HealthMonitor> m_monitor;  // the rounds over the served inventory
  StopAfter m_stopAfter;                             // the stops that end plays given a duration
  std::mutex m_mutex;                                // the last good inventory
};

}  // namespace agent
