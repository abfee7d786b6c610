// SPDX-License-Identifier: MIT
#include "inventory/CameraReference.h"

#include <set>

#include "inventory/CameraFields.h"

namespace inventory {

namespace {

QString MacList(const std::vector<Camera>& cameras) {
  QStringList keys;
  for (const Camera& camera : cameras) keys << CameraKey(camera);
  return keys.join(QStringLiteral(", "));
}

}  // namespace

Error ParseCameraReference(const QString& text, CameraReference* out) {
  CameraReference reference;
  reference.text = text;
  if (text.isEmpty()) return Fail(ErrorKind::Invalid, QStringLiteral("an empty camera reference"));
  if (text.startsWith(QLatin1String("name:"))) {
    reference.kind = ReferenceKind::Name;
    reference.value = text.mid(5);
    if (reference.value.isEmpty())
      return Fail(ErrorKind::Invalid, QStringLiteral("'%1' names no camera name").arg(text));
  } else if (text.startsWith(QLatin1String("mac:"))) {
    reference.kind = ReferenceKind::Mac;
    if (!NormaliseMac(text.mid(4), &reference.value))
      return Fail(ErrorKind::Invalid,
                  QStringLiteral("'%1' is no MAC address (six hex pairs joined by ':' or '-')")
                      .arg(text.mid(4)));
  } else {
    reference.value = text;
  }
  *out = reference;
  return {};
}

Error GroupReference(const QString& group, CameraReference* out) {
  if (!IsGroupName(group))
    return Fail(ErrorKind::Invalid, QStringLiteral("'%1' is no group name").arg(group));
  *out = CameraReference{ReferenceKind::Group, group, group};
  return {};
}

Error FindCameras(const Inventory& inventory, const CameraReference& reference,
                  std::vector<Camera>* found) {
  found->clear();
  const std::vector<Camera> cameras = inventory.cameras();
  switch (reference.kind) {
    case ReferenceKind::Mac:
      if (const Camera* camera = inventory.Find(reference.value)) {
        found->push_back(*camera);
        return {};
      }
      return Fail(ErrorKind::NotFound,
                  QStringLiteral("no camera with MAC %1 in the inventory").arg(reference.value));
    case ReferenceKind::Group:
      for (const Camera& camera : cameras)
        if (camera.groups.count(reference.value)) found->push_back(camera);
      if (found->empty())
        return Fail(ErrorKind::NotFound,
                    QStringLiteral("no camera in group '%1'").arg(reference.value));
      return {};
    case ReferenceKind::Name:
      for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const Camera& camera : cameras)
          if (camera.name.compare(reference.value, sensitivity) == 0) found->push_back(camera);
        if (found->size() == 1) return {};
        if (found->size() > 1) {
          const QString macs = MacList(*found);
          found->clear();
          return Fail(ErrorKind::Ambiguous,
                      QStringLiteral("the name '%1' is shared by cameras %2: name one by mac:")
                          .arg(reference.value, macs));
        }
      }
      return Fail(ErrorKind::NotFound,
                  QStringLiteral("no camera named '%1' in the inventory").arg(reference.value));
    case ReferenceKind::Address: break;
  }
  // A stream camera without a MAC is named by its URL, as its key is.
  if (reference.value.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive)) {
    for (const Camera& camera : cameras)
      if (camera.rtsp == reference.value) found->push_back(camera);
    if (found->empty())
      return Fail(ErrorKind::NotFound,
                  QStringLiteral("no camera at %1 in the inventory").arg(reference.value));
    return {};
  }
  QString host;
  uint16_t port = kDefaultPort;
  if (const QString problem = ParseHostPort(reference.value, &host, &port); !problem.isEmpty())
    return Fail(ErrorKind::Invalid, problem);
  for (const Camera& camera : cameras)
    if (camera.port == port && camera.host.compare(host, Qt::CaseInsensitive) == 0)
      found->push_back(camera);
  if (found->empty())
    return Fail(ErrorKind::NotFound,
                QStringLiteral("no camera at %1:%2 in the inventory").arg(host).arg(port));
  return {};
}

Resolution ResolveReferences(const Inventory& inventory,
                             const std::vector<CameraReference>& references) {
  Resolution resolution;
  std::set<QString> keys;
  for (size_t i = 0; i < references.size(); ++i) {
    if (references[i].kind == ReferenceKind::Address) {
      resolution.addresses.push_back(references[i].value);
      continue;
    }
    std::vector<Camera> found;
    if (Error error = FindCameras(inventory, references[i], &found); !error.ok()) {
      resolution.failures.push_back({int(i), references[i], error});
      continue;
    }
    for (const Camera& camera : found)
      if (keys.insert(CameraKey(camera)).second) resolution.cameras.push_back(camera);
  }
  return resolution;
}

}  // namespace inventory
