// SPDX-License-Identifier: MIT
#include "cli/running/ScheduleSetup.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "inventory/CameraReference.h"
#include "inventory/InventoryStore.h"
#include "platform/registry_store.h"

namespace {

// Kept as this shell has them, even empty: an empty probe list means "search nowhere".
constexpr const char* kPassedOn[] = {"SONVELLE_DISCOVERY_ADDRS", "SONVELLE_DISCOVERY_PORT"};

// A relative path is resolved against this shell's working directory, which the service need not
// share. From /home/a, ../b.json becomes /home/b.json.
QString Absolute(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QStringList ServiceEnvironment() {
  QStringList environment{
      QStringLiteral("SONVELLE_INVENTORY_FILE=") + Absolute(inventory::InventoryPath()),
      QStringLiteral("SONVELLE_REGISTRY_FILE=") + Absolute(platform::registry::store::StorePath())};
  for (const char* name : kPassedOn) {
    if (qEnvironmentVariableIsSet(name))
      environment.append(QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name));
  }
  return environment;
}

UnknownReference FindUnknownReference(const QStringList& cameraWords) {
  UnknownReference unknown;
  std::vector<inventory::CameraReference> references;
  // The words are read as pairs of option and value, so i moves by two; a last word without a
  // partner is not looked at.
  for (qsizetype i = 0; i + 1 < cameraWords.size(); i += 2) {
    const QString& value = cameraWords[i + 1];
    inventory::CameraReference reference;
    inventory::Error read;
    if (cameraWords[i] == QLatin1String("--group")) {
      read = inventory::GroupReference(value, &reference);
    } else if (value.startsWith(QLatin1String("name:")) ||
               value.startsWith(QLatin1String("mac:"))) {
      read = inventory::ParseCameraReference(value, &reference);
    } else {
      continue;
    }
    // A reference that cannot even be parsed is reported at once, before the inventory is opened.
    if (!read.ok()) {
      unknown.reference = value;
      unknown.why = read.text;
      return unknown;
    }
    references.push_back(reference);
  }
  // With nothing but addresses there is nothing to look up, and an unreadable inventory does not
  // matter.
  if (references.empty()) return unknown;
  inventory::Inventory known;
  if (const inventory::Error loaded = inventory::LoadInventory(&known); !loaded.ok()) {
    // Here reference stays empty, so a caller has to test failed before it takes an empty
    // reference to mean that all are known.
    unknown.failed = true;
    unknown.why = loaded.text;
    return unknown;
  }
  const inventory::Resolution found = inventory::ResolveReferences(known, references);
  // Only the first failure is passed on, even when several references do not resolve.
  if (!found.failures.empty()) {
    const inventory::ReferenceFailure& first = found.failures.front();
    unknown.reference = first.reference.text;
    unknown.why = first.error.text;
  }
  return unknown;
}
