// SPDX-License-Identifier: MIT
#include "agent/SitePublisher.h"

#include "agent/SiteCameras.h"

namespace agent {

SitePublisher::SitePublisher(HaNames names, PublishFn publish, InventoryFn inventory)
    : m_names(std::move(names)), m_publish(std::move(publish)), m_inventory(std::move(inventory)) {}

QStringList SitePublisher::Filters() const {
  return {m_names.prefix + QStringLiteral("/status"),
          QStringLiteral("sonvelle/%1/status").arg(m_names.site),
          CameraStateTopic(m_names.site, QStringLiteral("+"))};
}

void SitePublisher::Send(const std::vector<Retained>& messages) {
  for (const Retained& m : messages) m_publish(m.topic, m.payload, true);
}

bool SitePublisher::OnMessage(const QString& topic, const QByteArray& payload) {
  if (topic == m_names.prefix + QStringLiteral("/status")) {
    if (payload.trimmed() == "online") Sync(true, false);
    return true;
  }
  if (topic == QStringLiteral("sonvelle/%1/status").arg(m_names.site)) {
    if (payload == "online") Sync(true, true);
    return true;
  }
  const QString key = KeyOfStateTopic(m_names.site, topic);
  if (key.isEmpty()) return false;
  if (payload.isEmpty()) return true;  // cleared already
  {
    // Each state sent comes back here: only one never sent can stand for a camera that left,
    // and the inventory is not read again for every camera of every round.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_states.count(key)) return true;
  }
  // A state that no camera of the inventory stands for is one that left while no agent ran.
  const QString mac = MacFromKey(key);
  bool known = false;
  for (const inventory::Camera& c : m_inventory().cameras()) known |= MacKey(c.mac) == key;
  if (known || mac.isEmpty()) return true;
  inventory::Camera gone;
  gone.mac = mac;
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_states.count(key)) return true;
  Send(Cleared(CameraConfigs(m_names, gone)));
  m_publish(topic, {}, true);
  return true;
}

void SitePublisher::NoteResult(const QString& key, const QString& result) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_results[key] = result;
  }
  Sync(false, false);
}

void SitePublisher::Sync(bool configs, bool states) {
  const inventory::Inventory now = m_inventory();
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (configs || !m_siteSent) Send(SiteConfigs(m_names));
  m_siteSent = true;
  std::set<QString> keys, groups;
  for (const inventory::Camera& c : now.cameras()) {
    const QString key = MacKey(c.mac);
    if (key.isEmpty()) continue;
    keys.insert(key);
    groups.insert(c.groups.begin(), c.groups.end());
    auto sent = m_cameras.find(key);
    if (configs || sent == m_cameras.end() || sent->second.name != c.name ||
        sent->second.model != c.model || sent->second.firmware != c.firmware) {
      Send(CameraConfigs(m_names, c));
      m_cameras[key] = c;
    }
    auto result = m_results.find(key);
    const QByteArray state =
        CameraStateJson(c, result == m_results.end() ? QString() : result->second);
    if (states || m_states[key] != state) {
      m_publish(CameraStateTopic(m_names.site, key), state, true);
      m_states[key] = state;
    }
  }
  for (auto it = m_cameras.begin(); it != m_cameras.end();) {
    if (keys.count(it->first)) {
      ++it;
      continue;
    }
    Send(Cleared(CameraConfigs(m_names, it->second)));
    m_publish(CameraStateTopic(m_names.site, it->first), {}, true);
    m_states.erase(it->first);
    it = m_cameras.erase(it);
  }
  for (const QString& g : groups)
    if (configs || !m_groups.count(g)) Send(GroupConfigs(m_names, g));
  for (const QString& g : m_groups)
    if (!groups.count(g)) Send(Cleared(GroupConfigs(m_names, g)));
  m_groups = std::move(groups);
}

void SitePublisher::OnRoundEnded(const health::RoundReport&) { Sync(false, false); }

}  // namespace agent
