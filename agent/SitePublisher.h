// SPDX-License-Identifier: MIT
#pragma once
// Keeps the broker's retained view of the site true: each camera's state when anything in it
// changed, the discovery configs of the cameras, groups and site, sent again when Home
// Assistant comes online or the agent reconnects, and cleared for a camera or group that left
// the inventory (a camera state left from an earlier run included).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "agent/HaDiscovery.h"
#include "health/HealthMonitor.h"
#include "inventory/Inventory.h"

namespace agent {

class SitePublisher : public health::HealthObserver {
 public:
  using PublishFn =
      std::function<bool(const QString& topic, const QByteArray& payload, bool retain)>;
  using InventoryFn = std::function<inventory::Inventory()>;
  SitePublisher(HaNames names, PublishFn publish, InventoryFn inventory);

  // Home Assistant's status, the agent's own status (its "online" follows every connect) and
  // the site's camera states.
  QStringList Filters() const;
  // True when the topic is one of Filters'; what it asks is done.
  bool OnMessage(const QString& topic, const QByteArray& payload);
  // A command's or rule's outcome on a camera, for its "last_result".
  void NoteResult(const QString& key, const QString& result);
  // Publishes what changed; configs: every config again, states: every state again.
  void Sync(bool configs, bool states);
  void OnRoundEnded(const health::RoundReport& report) override;

 private:
  void Send(const std::vector<Retained>& messages);

  const HaNames m_names;
  const PublishFn m_publish;
  const InventoryFn m_inventory;
  std::mutex m_mutex;
  std::map<QString, QByteArray> m_states;          // by key, as last published
  std::map<QString, inventory::Camera> m_cameras;  // by key, as their configs were sent
  std::set<QString> m_groups;
  std::map<QString, QString> m_results;  // by key
  bool m_siteSent = false;
};

}  // namespace agent
