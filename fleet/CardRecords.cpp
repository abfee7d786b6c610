// SPDX-License-Identifier: MIT
#include "fleet/CardRecords.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fleet/SoundLength.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraRecords.h"
#include "inventory/InventoryStore.h"
#include "platform/user_folders.h"

// Keeps the inventory's record of each camera's slots in step with what fleet commands did, along
// with copies of the uploaded sounds. SentRecord describes a sent file, CardChangeOf matches such
// records to the slots a camera stored, and RecordCardChanges writes a batch of changes in one
// inventory update and then prunes. The SHA-256 hash links these steps: it names the copy, goes
// into the slot's record and decides what the prune spares.
inventory::SlotRecord SentRecord(const QString& shownName, const QString& sentPath,
                                 std::optional<double> loudness) {
  inventory::SlotRecord record;
  record.loudness = loudness;
  // The name comes from shownName, while hash, length and copy come from sentPath.
  record.source = QFileInfo(shownName).fileName();
  QFile file(sentPath);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // If the file cannot be read, the hash stays empty, KeptCopyPath returns an empty path, and the
  // record goes back without a copy being made.
  if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
    record.sha256 = QString::fromLatin1(hash.result().toHex());
  record.durationMs = std::max<int64_t>(0, Mp3LengthMs(sentPath));
  // A copy, written aside and renamed in, so that a half-written one is never taken.
  const QString copy = KeptCopyPath(record.sha256);
  if (copy.isEmpty() || !QDir().mkpath(QFileInfo(copy).path())) return record;
  QFile::setPermissions(QFileInfo(copy).path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Uploaded again: the copy is fresh, so that no prune takes it before it is recorded.
  if (QFile::exists(copy)) {
    QFile(copy).setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return record;
  }
  // The process id keeps two running processes off each other's file, and the .part ending keeps
  // it out of the *.mp3 filter in PruneKeptCopies.
  const QString aside = copy + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
  // QFile::copy does not overwrite, so a leftover of the same name would make it fail.
  QFile::remove(aside);
  // QFile::rename does not replace an existing file either. If another process has put the copy in
  // place meanwhile, only the file written aside is removed.
  if (!QFile::copy(sentPath, aside) || !QFile::rename(aside, copy)) QFile::remove(aside);
  return record;
}

QString KeptCopyPath(const QString& sha256) {
  if (sha256.isEmpty()) return {};
  const std::string folder = platform::UserFilePath(platform::UserFolder::State, "sonvelle/card");
  if (folder.empty()) return {};
  return QString::fromStdString(folder) + u'/' + sha256 + QStringLiteral(".mp3");
}

void PruneKeptCopies(const std::set<QString>& kept) {
  // The hash is a placeholder; only the folder of the resulting path is used.
  const QString any = KeptCopyPath(QStringLiteral("x"));
  if (any.isEmpty()) return;
  const QDir folder = QFileInfo(any).dir();
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kKeptCopyGraceSeconds);
  for (const QFileInfo& copy :
       folder.entryInfoList({QStringLiteral("*.mp3")}, QDir::Files | QDir::NoSymLinks)) {
    // A copy goes only when no slot holds its hash and it is older than the grace time, since a
    // recent one may belong to an upload not yet recorded.
    if (kept.count(copy.completeBaseName()) || copy.lastModified().toUTC() > before) continue;
    QFile::remove(copy.filePath());
  }
}

const inventory::Camera* KnownAt(const std::vector<inventory::Camera>& cameras,
                                 const CameraAddress& address) {
  const auto at = [&address](const inventory::Camera& camera) {
    return camera.port == address.port &&
           camera.host.compare(address.host, Qt::CaseInsensitive) == 0;
  };
  const auto first = std::find_if(cameras.begin(), cameras.end(), at);
  // Two cameras at one address are ambiguous and count as unknown. The pointer returned leads into
  // cameras and lasts only as long as that vector is unchanged.
  if (first == cameras.end() || std::find_if(first + 1, cameras.end(), at) != cameras.end())
    return nullptr;
  return &*first;
}

CardChange CardChangeOf(FleetCommand command, const CameraOutcome& row, const QString& key,
                        const std::map<uint32_t, inventory::SlotRecord>& sent) {
  CardChange change;
  change.key = key;
  change.address = row.camera;
  const bool succeeded = row.end == CameraOutcome::End::Succeeded;
  switch (command) {
    case FleetCommand::Upload:
      // What a failed chain stored before its failure is on the card all the same.
      for (const uint32_t slot : row.uploaded)
        if (const auto it = sent.find(slot); it != sent.end()) change.uploaded[slot] = it->second;
      break;
    case FleetCommand::Play:
      if (succeeded) change.started = row.slot;
      break;
    case FleetCommand::Stop:
      // Slot 0 records the stop; an unset started would make RecordCardChanges skip it.
      if (succeeded) change.started = 0;
      break;
    case FleetCommand::List: break;
  }
  return change;
}

inventory::Error RecordCardChanges(const std::vector<CardChange>& changes) {
  if (changes.empty()) return inventory::Error{};
  const QString now = inventory::RecordTime(QDateTime::currentDateTimeUtc());
  bool uploaded = false;
  std::set<QString> kept;  // the hashes some slot of some camera still holds
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        // A copy, so that the pointers from KnownAt stay valid while the loop changes the
        // inventory.
        const std::vector<inventory::Camera> all = inventory.cameras();
        for (const CardChange& change : changes) {
          QString key = change.key;
          if (key.isEmpty())
            if (const inventory::Camera* camera = KnownAt(all, change.address))
              key = inventory::CameraKey(*camera);
          // No key and no single match by address: this camera is skipped and the others are still
          // recorded.
          if (key.isEmpty()) continue;
          if (!change.result.isEmpty() && inventory.RecordResult(key, change.result).ok())
            *changed = true;
          for (auto [slot, content] : change.uploaded) {
            content.when = now;
            if (inventory::RecordSlot(inventory, key, slot, content).ok()) *changed = true;
            uploaded = true;
          }
          if (change.started && inventory::RecordStarted(inventory, key, *change.started, now).ok())
            *changed = true;
        }
        // Gathered after all changes are in and over every camera, not just the changed ones,
        // because cameras can share a sound.
        if (uploaded)
          for (const inventory::Camera& camera : inventory.cameras())
            for (const auto& [slot, content] : camera.record.onCard) kept.insert(content.sha256);
        return inventory::Error{};
      });
  // After a failed update kept may describe records that were not saved, and pruning by it could
  // remove copies still referred to.
  if (error.ok() && uploaded) PruneKeptCopies(kept);
  return error;
}
