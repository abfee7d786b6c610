// SPDX-License-Identifier: MIT
#pragma once
// The cameras of one user in memory, in file order, with the entries of the file that did not
// read as a camera kept as they were written so that no change here ever loses one.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "inventory/Camera.h"
#include "inventory/InventoryError.h"

namespace inventory {

// An entry of the file's camera list that is not a camera; index counts from 0 as in the file.
struct Damage {
  int index = 0;
  QString cause;
};

struct UpsertOutcome {
  bool added = false;
  // The camera reports a name other than the stored one; the stored name stays.
  bool nameDiffers = false;
};

class Inventory {
 public:
  // One entry of the file: a camera, or the bytes of one that did not read and why.
  struct Entry {
    std::optional<Camera> camera;
    QByteArray raw;
    QString cause;
  };

  std::vector<Camera> cameras() const;
  std::vector<Damage> damage() const;
  const std::vector<Entry>& entries() const { return m_entries; }
  const Camera* Find(const QString& key) const;

  // From a search: address, model, firmware and last seen are the camera's; groups, the last
  // result and a name already given stay. A camera added by address without a MAC becomes
  // the one found at that address.
  Error Upsert(const Sighting& seen, const QString& now, UpsertOutcome* outcome = nullptr);
  // "HOST[:PORT]", optional name and MAC; refused when the MAC, the address of a camera
  // without MAC, or the name is already there.
  Error AddManual(const QString& hostPort, const QString& name, const QString& mac,
                  Camera* added = nullptr);
  // A stream camera at rtsp://HOST[:PORT]/PATH, with its credentials file's absolute path (or
  // none: the environment's); refused as AddManual refuses, and for a URL already there.
  Error AddStream(const QString& url, const QString& name, const QString& mac,
                  const QString& credentialsFile, Camera* added = nullptr);
  Error Remove(const QString& key);
  Error Rename(const QString& key, const QString& name);
  Error AddToGroup(const QString& key, const QString& group);
  Error RemoveFromGroup(const QString& key, const QString& group);
  // Longer results are cut to kMaxTextLength characters: a job's outcome is always kept.
  Error RecordResult(const QString& key, const QString& result);
  // Lets change alter the camera of that key (inventory/CameraRecords.h uses it); the change is
  // kept when it returns no problem and the camera still checks, else it is an Invalid error.
  Error ChangeCamera(const QString& key, const std::function<QString(Camera*)>& change);
  // The file's member of that key, as written ("\"key\": value"); empty when absent. Set
  // replaces or adds it, and an empty member removes it.
  QByteArray OtherMember(const QString& key) const;
  void SetOtherMember(const QString& key, const QByteArray& member);
  // All or nothing: each imported camera replaces the one with its key or is added.
  Error Merge(const std::vector<Camera>& imported);

  // Used by the file reader only: entries in file order, and the file's members other than
  // its version and cameras, as written (a newer writer's additions survive our rewrite).
  void AppendEntry(Entry entry) { m_entries.push_back(std::move(entry)); }
  void SetOtherMembers(std::vector<QByteArray> members) { m_otherMembers = std::move(members); }
  const std::vector<QByteArray>& otherMembers() const { return m_otherMembers; }

 private:
  Camera* FindMutable(const QString& key);
  Error NameTaken(const QString& name, const QString& exceptKey) const;
  Error RoomFor(size_t more) const;

  std::vector<Entry> m_entries;
  std::vector<QByteArray> m_otherMembers;
};

}  // namespace inventory
