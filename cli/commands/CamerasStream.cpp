// SPDX-License-Identifier: MIT
#include "cli/commands/CamerasStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/reports/Messages.h"
#include "inventory/CameraJson.h"
#include "inventory/InventoryStore.h"
#include "inventory/StreamAddress.h"
#include "platform/credentials_file.h"
#include "platform/wipe.h"

namespace {

using inventory::Error;
using inventory::ErrorKind;

// The file is read once here, so that a mistake shows at add time rather than at the first
// talk; what it holds is dropped at once.
QString CredentialsProblem(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  platform::Credentials read;
  std::string why;
  const bool ok = platform::ReadCredentialsFile(name.toStdString(), &read, &why);
  platform::Wipe(&read.password);
  return ok ? QString() : QString::fromStdString(why);
}

}  // namespace

int AddStreamCamera(const StreamAdd& add) {
  // Refused before anything quotes the URL: it holds a secret.
  if (inventory::RtspUrlHasUserInfo(add.url))
    return UsageError(kCamerasCommand,
                      QStringLiteral("--rtsp: the URL holds a user or password, which would be "
                                     "kept in the clear: put one line USER:PASSWORD in a file "
                                     "of mode 0600 and give it with --credentials-file FILE"));
  if (add.name.isEmpty())
    return UsageError(kCamerasCommand, QStringLiteral("--rtsp takes --name N too"));
  QString credentials;
  if (!add.credentialsFile.isEmpty()) {
    credentials = QDir::cleanPath(QFileInfo(add.credentialsFile).absoluteFilePath());
    if (const QString problem = inventory::CredentialsPathProblem(credentials); !problem.isEmpty())
      return UsageError(kCamerasCommand, QStringLiteral("--credentials-file: %1").arg(problem));
    if (const QString problem = CredentialsProblem(credentials); !problem.isEmpty())
      return UsageError(kCamerasCommand, QStringLiteral("--credentials-file: %1").arg(problem));
  }
  inventory::Camera added;
  const Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        if (Error e = inventory.AddStream(add.url, add.name, add.mac, credentials, &added); !e.ok())
          return e;
        for (const QString& group : add.groups)
          if (Error e = inventory.AddToGroup(inventory::CameraKey(added), group); !e.ok()) return e;
        *changed = true;
        return Error{};
      });
  if (!error.ok()) {
    switch (error.kind) {
      case ErrorKind::Invalid:
      case ErrorKind::Exists: return UsageError(kCamerasCommand, error.text);
      default: SayToUser(kCamerasCommand, error.text); return kExitFailed;
    }
  }
  std::printf("added %s\n", inventory::CameraKey(added).toLocal8Bit().constData());
  return kExitOk;
}

QString ListedAddress(const inventory::Camera& camera) {
  return inventory::IsStreamCamera(camera)
             ? camera.rtsp
             : QStringLiteral("%1:%2").arg(camera.host).arg(camera.port);
}

QByteArray ListedJson(const inventory::Camera& camera) {
  QByteArray line = inventory::CameraToJson(camera, true);
  line.chop(1);
  if (!inventory::IsStreamCamera(camera)) line += ",\"rtsp\":\"\"";
  line += inventory::IsStreamCamera(camera) ? ",\"kind\":\"stream\"}" : ",\"kind\":\"slot\"}";
  return line;
}
