// SPDX-License-Identifier: MIT
#include "inventory/Inventory.h"

#include <QHash>
#include <QSet>

#include "inventory/CameraFields.h"

namespace inventory {

namespace {

Error NoCamera(const QString& key) {
  return Fail(ErrorKind::NotFound, QStringLiteral("no camera %1 in the inventory").arg(key));
}

}  // namespace

std::vector<Camera> Inventory::cameras() const {
  std::vector<Camera> out;
  for (const Entry& entry : m_entries)
    if (entry.camera) out.push_back(*entry.camera);
  return out;
}

std::vector<Damage> Inventory::damage() const {
  std::vector<Damage> out;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (!m_entries[i].camera) out.push_back({int(i), m_entries[i].cause});
  return out;
}

const Camera* Inventory::Find(const QString& key) const {
  for (const Entry& entry : m_entries)
    if (entry.camera && CameraKey(*entry.camera) == key) return &*entry.camera;
  return nullptr;
}

Camera* Inventory::FindMutable(const QString& key) { return const_cast<Camera*>(Find(key)); }

// Names are how scripts and timers name cameras, so two never share one even in case alone:
// a name reference then always finds one camera.
Error Inventory::NameTaken(const QString& name, const QString& exceptKey) const {
  for (const Entry& entry : m_entries) {
    if (!entry.camera || CameraKey(*entry.camera) == exceptKey) continue;
    if (entry.camera->name.compare(name, Qt::CaseInsensitive) == 0)
      return Fail(ErrorKind::Exists, QStringLiteral("the name '%1' is taken by camera %2")
                                         .arg(name, CameraKey(*entry.camera)));
  }
  return {};
}

Error Inventory::RoomFor(size_t more) const {
  if (m_entries.size() + more > size_t(kMaxCameras))
    return Fail(ErrorKind::Limit,
                QStringLiteral("the inventory holds at most %1 cameras").arg(kMaxCameras));
  return {};
}

Error Inventory::Upsert(const Sighting& seen, const QString& now, UpsertOutcome* outcome) {
  Camera found;
  found.name = seen.name;
  found.host = seen.host;
  found.port = seen.port;
  found.model = seen.model;
  found.firmware = seen.firmware;
  found.lastSeen = now;
  if (!NormaliseMac(seen.mac, &found.mac))
    return Fail(ErrorKind::Invalid, QStringLiteral("'%1' is no MAC address").arg(seen.mac));
  if (const QString problem = CheckCamera(&found); !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);

  UpsertOutcome result;
  Camera* stored = FindMutable(found.mac);
  if (!stored) stored = FindMutable(found.host + u':' + QString::number(found.port));
  if (!stored) {
    if (Error room = RoomFor(1); !room.ok()) return room;
    m_entries.push_back({found, {}, {}});
    result.added = true;
  } else {
    result.nameDiffers = !stored->name.isEmpty() && stored->name != found.name;
    found.name = stored->name.isEmpty() ? found.name : stored->name;
    found.groups = stored->groups;
    found.lastResult = stored->lastResult;
    found.record = stored->record;
    // A search answers over HTTP: a stream camera stays where its URL reaches it.
    if (IsStreamCamera(*stored)) {
      found.rtsp = stored->rtsp;
      found.credentialsFile = stored->credentialsFile;
      found.host = stored->host;
      found.port = stored->port;
    }
    *stored = found;
  }
  if (outcome) *outcome = result;
  return {};
}

Error Inventory::AddManual(const QString& hostPort, const QString& name, const QString& mac,
                           Camera* added) {
  Camera camera;
  camera.name = name;
  if (const QString problem = ParseHostPort(hostPort, &camera.host, &camera.port);
      !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);
  if (!mac.isEmpty() && !NormaliseMac(mac, &camera.mac))
    return Fail(ErrorKind::Invalid, QStringLiteral("'%1' is no MAC address").arg(mac));
  if (const QString problem = CheckCamera(&camera); !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);
  const QString key = CameraKey(camera);
  if (Find(key))
    return Fail(ErrorKind::Exists,
                QStringLiteral("camera %1 is already in the inventory").arg(key));
  if (!name.isEmpty())
    if (Error taken = NameTaken(name, key); !taken.ok()) return taken;
  if (Error room = RoomFor(1); !room.ok()) return room;
  m_entries.push_back({camera, {}, {}});
  if (added) *added = camera;
  return {};
}

Error Inventory::AddStream(const QString& url, const QString& name, const QString& mac,
                           const QString& credentialsFile, Camera* added) {
  Camera camera;
  camera.name = name;
  camera.rtsp = url;
  camera.credentialsFile = credentialsFile;
  if (!mac.isEmpty() && !NormaliseMac(mac, &camera.mac))
    return Fail(ErrorKind::Invalid, QStringLiteral("'%1' is no MAC address").arg(mac));
  if (const QString problem = CheckCamera(&camera); !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);
  const QString key = CameraKey(camera);
  for (const Entry& entry : m_entries) {
    if (!entry.camera) continue;
    if (CameraKey(*entry.camera) == key || entry.camera->rtsp == url)
      return Fail(ErrorKind::Exists,
                  QStringLiteral("camera %1 is already in the inventory").arg(url));
  }
  if (!name.isEmpty())
    if (Error taken = NameTaken(name, key); !taken.ok()) return taken;
  if (Error room = RoomFor(1); !room.ok()) return room;
  m_entries.push_back({camera, {}, {}});
  if (added) *added = camera;
  return {};
}

Error Inventory::Remove(const QString& key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->camera && CameraKey(*it->camera) == key) {
      m_entries.erase(it);
      return {};
    }
  }
  return NoCamera(key);
}

Error Inventory::Rename(const QString& key, const QString& name) {
  Camera* camera = FindMutable(key);
  if (!camera) return NoCamera(key);
  Camera renamed = *camera;
  renamed.name = name;
  if (name.isEmpty()) return Fail(ErrorKind::Invalid, QStringLiteral("a name cannot be empty"));
  if (const QString problem = CheckCamera(&renamed); !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);
  if (Error taken = NameTaken(name, key); !taken.ok()) return taken;
  *camera = renamed;
  return {};
}

Error Inventory::AddToGroup(const QString& key, const QString& group) {
  if (!IsGroupName(group))
    return Fail(ErrorKind::Invalid,
                QStringLiteral("'%1' is no group name (letters, digits, '-', '_', '.'; at most "
                               "%2 characters)")
                    .arg(group)
                    .arg(kMaxGroupLength));
  Camera* camera = FindMutable(key);
  if (!camera) return NoCamera(key);
  if (!camera->groups.count(group) && camera->groups.size() >= size_t(kMaxGroupsPerCamera))
    return Fail(
        ErrorKind::Limit,
        QStringLiteral("camera %1 is in %2 groups already").arg(key).arg(kMaxGroupsPerCamera));
  camera->groups.insert(group);
  return {};
}

Error Inventory::RemoveFromGroup(const QString& key, const QString& group) {
  Camera* camera = FindMutable(key);
  if (!camera) return NoCamera(key);
  if (camera->groups.erase(group) == 0)
    return Fail(ErrorKind::NotFound,
                QStringLiteral("camera %1 is not in group '%2'").arg(key, group));
  return {};
}

Error Inventory::RecordResult(const QString& key, const QString& result) {
  Camera* camera = FindMutable(key);
  if (!camera) return NoCamera(key);
  QString kept = result.left(kMaxTextLength);
  kept.replace(QChar(0), u' ');
  camera->lastResult = kept;
  return {};
}

// One index of the keys up front: a restore of thousands of cameras must not cost a scan each.
Error Inventory::Merge(const std::vector<Camera>& imported) {
  QHash<QString, size_t> index;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].camera) index.insert(CameraKey(*m_entries[i].camera), i);
  std::vector<Camera> checked;
  QSet<QString> added;
  for (Camera camera : imported) {
    if (const QString problem = CheckCamera(&camera); !problem.isEmpty())
      return Fail(ErrorKind::Invalid, problem);
    if (!index.contains(CameraKey(camera))) added.insert(CameraKey(camera));
    checked.push_back(camera);
  }
  if (Error room = RoomFor(size_t(added.size())); !room.ok()) return room;
  for (const Camera& camera : checked) {
    const QString key = CameraKey(camera);
    if (const auto it = index.constFind(key); it != index.constEnd()) {
      // An exchange carries no record of the card nor health: what is known here stays.
      Camera& stored = *m_entries[*it].camera;
      const CameraRecord kept = stored.record;
      const HealthRecord health = stored.health;
      stored = camera;
      stored.record = kept;
      stored.health = health;
    } else {
      index.insert(key, m_entries.size());
      m_entries.push_back({camera, {}, {}});
    }
  }
  return {};
}

Error Inventory::ChangeCamera(const QString& key, const std::function<QString(Camera*)>& change) {
  Camera* camera = FindMutable(key);
  if (!camera) return NoCamera(key);
  Camera changed = *camera;
  QString problem = change(&changed);
  if (problem.isEmpty()) problem = CheckCamera(&changed);
  if (!problem.isEmpty()) return Fail(ErrorKind::Invalid, problem);
  *camera = changed;
  return {};
}

namespace {

// A member's key as the file spells it at its start; our own keys are plain ASCII.
bool MemberHasKey(const QByteArray& member, const QString& key) {
  return member.startsWith('"' + key.toUtf8() + '"');
}

}  // namespace

QByteArray Inventory::OtherMember(const QString& key) const {
  for (const QByteArray& member : m_otherMembers)
    if (MemberHasKey(member, key)) return member;
  return {};
}

void Inventory::SetOtherMember(const QString& key, const QByteArray& member) {
  for (auto it = m_otherMembers.begin(); it != m_otherMembers.end(); ++it) {
    if (!MemberHasKey(*it, key)) continue;
    if (member.isEmpty())
      m_otherMembers.erase(it);
    else
      *it = member;
    return;
  }
  if (!member.isEmpty()) m_otherMembers.push_back(member);
}

}  // namespace inventory
