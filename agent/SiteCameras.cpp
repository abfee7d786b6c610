// SPDX-License-Identifier: MIT
#include "agent/SiteCameras.h"

#include <QFile>
#include <QFileInfo>
#include <set>

#include "inventory/CameraFields.h"
#include "inventory/CameraReference.h"
#include "inventory/InventoryFile.h"
#include "inventory/InventoryStore.h"

namespace agent {

QString InventoryFileFor(const QString& configured) {
  return configured.isEmpty() ? inventory::InventoryPath() : configured;
}

bool LoadSiteInventory(const QString& file, inventory::Inventory* out, QString* why) {
  if (file.isEmpty()) {
    *why = QStringLiteral("no inventory file: set 'inventory' or give the user a config folder");
    return false;
  }
  const QFileInfo info(file);
  if (!info.exists()) {
    *out = inventory::Inventory();
    return true;
  }
  if (!info.isFile()) {
    *why = QStringLiteral("the inventory %1 is not a regular file").arg(file);
    return false;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("the inventory %1 cannot be read: %2").arg(file, f.errorString());
    return false;
  }
  const QByteArray text = f.read(inventory::kMaxFileBytes + 1);
  if (text.size() > inventory::kMaxFileBytes) {
    *why = QStringLiteral("the inventory %1 is larger than %2 bytes")
               .arg(file)
               .arg(inventory::kMaxFileBytes);
    return false;
  }
  inventory::Inventory read;
  if (const inventory::Error e = inventory::ParseInventoryFile(text, &read); !e.ok()) {
    *why = QStringLiteral("the inventory %1: %2").arg(file, e.text);
    return false;
  }
  *out = std::move(read);
  return true;
}

QString MacKey(const QString& mac) { return QString(mac).remove(u':').toLower(); }

QString MacFromKey(const QString& key) {
  if (key.size() != 12) return {};
  QString colons;
  for (int i = 0; i < 12; i += 2) {
    if (i) colons += u':';
    colons += key.mid(i, 2);
  }
  QString mac;
  if (!inventory::NormaliseMac(colons, &mac)) return {};
  return mac;
}

bool ResolveSiteCameras(const inventory::Inventory& inventory, const QStringList& references,
                        std::vector<inventory::Camera>* out, QString* why) {
  std::vector<inventory::Camera> cameras;
  std::set<QString> keys;
  for (const QString& text : references) {
    inventory::CameraReference reference;
    inventory::Error e;
    if (text.startsWith(QLatin1String("group:")))
      e = inventory::GroupReference(text.mid(6), &reference);
    else if (text.startsWith(QLatin1String("name:")) || text.startsWith(QLatin1String("mac:")))
      e = inventory::ParseCameraReference(text, &reference);
    else
      reference = inventory::CameraReference{inventory::ReferenceKind::Name, text, text};
    std::vector<inventory::Camera> found;
    if (e.ok()) e = inventory::FindCameras(inventory, reference, &found);
    if (!e.ok()) {
      *why = e.text;
      return false;
    }
    for (const inventory::Camera& camera : found) {
      if (camera.mac.isEmpty()) {
        *why = QStringLiteral("camera '%1' has no MAC in the inventory yet (a search finds it)")
                   .arg(camera.name.isEmpty() ? camera.host : camera.name);
        return false;
      }
      if (keys.insert(camera.mac).second) cameras.push_back(camera);
    }
  }
  *out = std::move(cameras);
  return true;
}

}  // namespace agent
