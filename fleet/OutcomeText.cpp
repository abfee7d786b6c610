// SPDX-License-Identifier: MIT
#include "fleet/OutcomeText.h"
#include "fleet/ShownText.h"

#include "http/HttpRequest.h"
#include "http/ProxyBypass.h"
#include "music/CameraMusic.h"

QString CameraText(const CameraAddress& camera) {
  return QStringLiteral("%1:%2").arg(camera.host).arg(camera.port);
}

QString OutcomeText(int32_t status, http::RequestCause cause, const CameraAddress& camera,
                    int32_t timeLimitMs) {
  using http::RequestCause;
  if (status == 0)  // the upload sent nothing: its file could not be opened or read whole
    return QStringLiteral("the file could not be read (nothing was sent)");
  // The host is whatever the user or a camera wrote: escaped before it meets a terminal.
  const QString name = ShownText(CameraText(camera));
  switch (cause) {
    case RequestCause::Cancelled: return QStringLiteral("cancelled (the request was abandoned)");
    case RequestCause::BadUrl: return QStringLiteral("bad URL for camera '%1'").arg(name);
    case RequestCause::NameNotResolved:
      return QStringLiteral("no connection to %1: the name '%2' could not be resolved")
          .arg(name, ShownText(camera.host));
    case RequestCause::Refused:
      return QStringLiteral(
                 "no connection to %1: connection refused (is the camera on, and is "
                 "that its HTTP port?)")
          .arg(name);
    case RequestCause::Dropped:
      return QStringLiteral("the connection to %1 was reset or dropped").arg(name);
    case RequestCause::NoAnswer:
      if (status == http::kStatusTimeLimit)
        return QStringLiteral("the time limit passed (%1 s)").arg(timeLimitMs / 1000);
      return QStringLiteral("no answer from %1 within the receive time-out").arg(name);
    case RequestCause::NotHttp: return QStringLiteral("the answer from %1 is not HTTP").arg(name);
    case RequestCause::CutShort:
      return QStringLiteral("the answer from %1 was cut short (fewer bytes than it announced)")
          .arg(name);
    case RequestCause::TooLarge:
      return QStringLiteral(
                 "the answer from %1 announced a body of over %2 MiB, which no camera sends")
          .arg(name)
          .arg(http::kMaxBodyBytes / (1024 * 1024));
    case RequestCause::BodyUnreadable:
      return QStringLiteral(
          "the file could not be read whole while it was sent, or changed meanwhile (the "
          "camera got no complete file)");
    case RequestCause::Status:
      if (status == 401)
        return QStringLiteral(
            "the camera answered status 401: it wants credentials, which "
            "music requests do not carry");
      return QStringLiteral("the camera answered status %1").arg(status);
    case RequestCause::None:
    case RequestCause::Store:
    case RequestCause::Other: break;
  }
  switch (status) {
    case http::kStatusTimeLimit:
      return QStringLiteral("the time limit passed (%1 s)").arg(timeLimitMs / 1000);
    case http::kStatusSendFailed: return QStringLiteral("no connection to %1").arg(name);
    case http::kStatusBadUrl: return QStringLiteral("bad URL for camera '%1'").arg(name);
    default: return QStringLiteral("the camera answered status %1").arg(status);
  }
}

QString ProxyInUse(const ConnectionSettings& s) {
  if (s.m_useProxy == 0 || s.m_proxyHost.isEmpty()) return QString();
  if (s.m_bypassLocal != 0 && http::ShouldBypassProxy(s.m_cameraHost, &s.m_proxyBypass) == 1)
    return QString();
  return QStringLiteral("%1:%2").arg(s.m_proxyHost).arg(s.m_proxyPort);
}

QString MusicOutcomeText(const CameraMusic& music, int32_t timeLimitMs) {
  if (music.m_lastCause == http::RequestCause::Store) return music.m_lastStoreError;
  const CameraAddress camera{music.m_settings.m_cameraHost,
                             static_cast<uint16_t>(music.m_settings.m_cameraPort)};
  const QString text = OutcomeText(music.m_lastStatus, music.m_lastCause, camera, timeLimitMs);
  const QString proxy = ProxyInUse(music.m_settings);
  return proxy.isEmpty() || music.m_lastStatus == 0
             ? text
             : QStringLiteral("%1 (through the proxy %2)").arg(text, ShownText(proxy));
}

QString ListIncompleteText(const CameraAddress& camera, bool capped, bool hadNul) {
  QStringList why;
  if (capped)
    why << QStringLiteral("the answer came without a length and only its first %1 bytes are read")
               .arg(http::kLengthWhenUnannounced);
  if (hadNul) why << QStringLiteral("a NUL byte in the answer hides what follows it");
  if (why.isEmpty()) return QString();
  return QStringLiteral("warning: the music list of %1 may be incomplete: %2")
      .arg(ShownText(CameraText(camera)), why.join(QStringLiteral("; ")));
}
