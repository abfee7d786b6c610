// SPDX-License-Identifier: MIT
#include "inventory/StreamAddress.h"

#include "inventory/Camera.h"
#include "inventory/CameraFields.h"

namespace inventory {

namespace {

// Checks stream URLs and credentials paths purely as text, opening and contacting nothing. An
// empty result means accepted; otherwise it is the reason for refusal. RtspUrlProblem stops at the
// first failed check and writes host and port only after the last has passed, so a refusal leaves
// the caller's values untouched.
constexpr QLatin1String kScheme("rtsp://");

// The authority ends where the path, a query or a fragment begins.
qsizetype AuthorityEnd(const QString& url) {
  qsizetype end = kScheme.size();
  while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#') ++end;
  return end;
}

}  // namespace

bool RtspUrlHasUserInfo(const QString& url) {
  if (!url.startsWith(kScheme, Qt::CaseInsensitive)) return false;
  return url.mid(kScheme.size(), AuthorityEnd(url) - kScheme.size()).contains(u'@');
}

QString RtspUrlProblem(const QString& url, QString* host, uint16_t* port) {
  if (url.size() > kMaxRtspLength)
    return QStringLiteral("the rtsp URL is longer than %1 characters").arg(kMaxRtspLength);
  for (QChar c : url) {
    // A URL is printable ASCII: anything else is percent-encoded by whoever wrote it.
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
      return QStringLiteral("the rtsp URL holds a space, a control character or non-ASCII text");
  }
  if (!url.startsWith(kScheme, Qt::CaseInsensitive))
    return QStringLiteral("the URL is no rtsp://HOST[:PORT]/PATH");
  if (RtspUrlHasUserInfo(url))
    return QStringLiteral(
        "the rtsp URL holds a user or password: keep them in a credentials file instead");
  const QString authority = url.mid(kScheme.size(), AuthorityEnd(url) - kScheme.size());
  if (authority.startsWith(u'['))
    return QStringLiteral("the rtsp URL's host is an IPv6 address: give its name or IPv4 address");
  QString hostPart = authority;
  uint16_t portValue = kDefaultRtspPort;
  // Splits at the last colon: cam:8554 gives cam and 8554, while a:b:80 leaves a:b for HostProblem
  // to judge.
  if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
    hostPart = authority.left(colon);
    const QString portText = authority.mid(colon + 1);
    bool ok = false;
    const uint value = portText.toUInt(&ok, 10);
    // toUInt accepts a leading plus, hence the separate test. An empty port, as in cam:, fails the
    // conversion. The upper bound must hold before the narrowing below, where 65536 would become
    // 0.
    if (!ok || portText.startsWith(u'+') || value < 1 || value > 65535)
      return QStringLiteral("the rtsp URL's port '%1' is no port from 1 to 65535").arg(portText);
    portValue = uint16_t(value);
  }
  if (hostPart.isEmpty()) return QStringLiteral("the rtsp URL names no host");
  if (const QString problem = HostProblem(hostPart); !problem.isEmpty())
    return QStringLiteral("the rtsp URL's %1").arg(problem);
  *host = hostPart;
  *port = portValue;
  return {};
}

QString CredentialsPathProblem(const QString& path) {
  if (!path.startsWith(u'/'))
    return QStringLiteral("the credentials file '%1' is no absolute path").arg(path);
  if (path.size() > kMaxPathLength)
    return QStringLiteral("the credentials file's path is longer than %1 characters")
        .arg(kMaxPathLength);
  for (QChar c : path) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return QStringLiteral("the credentials file's path holds a control character");
  }
  // A QString can hold an unpaired surrogate, which has no valid UTF-8 form.
  if (!path.isValidUtf16())
    return QStringLiteral("the credentials file's path is not valid Unicode text");
  return {};
}

}  // namespace inventory
