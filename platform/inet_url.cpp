// SPDX-License-Identifier: MIT
// Canonicalises and splits a URL: dot segments resolved, unsafe characters
// percent-encoded, host lower-cased; the object keeps the query, not the fragment.
#include <QUrl>

#include "platform/inet_objects.h"

namespace platform::inet {

namespace {

// The path with "." and ".." segments resolved against the URL itself (the
// adjusted() normalisation of this Qt version leaves a stray "/" behind).
QString WithoutDotSegments(const QUrl& url) {
  const QString path = url.path(QUrl::FullyEncoded);
  if (!path.contains(QLatin1String("/.")) && !path.startsWith(QLatin1Char('.'))) return path;
  QUrl relative;
  relative.setPath(path, QUrl::TolerantMode);
  return relative.isValid() ? url.resolved(relative).path(QUrl::FullyEncoded) : path;
}

}  // namespace

bool CrackUrl(const QString& url, UrlParts* out) {
  if (out == nullptr) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  const QUrl parsed = QUrl(url.trimmed(), QUrl::TolerantMode).adjusted(QUrl::RemoveFragment);
  if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) {
    SetLastError(ErrorInvalidUrl);
    return false;
  }
  const QString scheme = parsed.scheme();
  UrlParts parts;
  int standardPort = 0;
  if (scheme == QLatin1String("http")) {
    parts.scheme = SchemeHttp;
    standardPort = 80;
  } else if (scheme == QLatin1String("https")) {
    parts.scheme = SchemeHttps;
    standardPort = 443;
  }
  const int port = parsed.port(standardPort);
  if (port < 0 || port > 65535) {
    SetLastError(ErrorInvalidUrl);
    return false;
  }
  parts.server = parsed.host();
  parts.port = static_cast<uint16_t>(port);
  parts.object = WithoutDotSegments(parsed);
  if (parts.object.isEmpty()) parts.object = QStringLiteral("/");
  if (parsed.hasQuery()) parts.object += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
  *out = parts;
  return true;
}

}  // namespace platform::inet
