// SPDX-License-Identifier: MIT
#include "cli/options/ProxyOptions.h"
#include "fleet/ShownText.h"

#include <QRegularExpression>
#include <cstdlib>

#include "fleet/CameraAddress.h"
#include "http/ProxyBypass.h"

namespace {

constexpr char kEnvChoice[] = "env";

QString Environment(const char* lower, const char* upper) {
  // The lower-case name wins, as with the other programs that read these variables.
  for (const char* name : {lower, upper}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return QString::fromLocal8Bit(value);
  }
  return QString();
}

// where names the source in messages: "--proxy" or "http_proxy"; the text itself is echoed
// only once it is known to hold no credentials.
bool ParseProxyAddress(const QString& given, const QString& where, ProxyOptions* proxy,
                       QString* error) {
  QString text = given.trimmed();
  if (text.contains(u'@')) {
    const QString why = where.startsWith(u'-')
                            ? QStringLiteral("no secret goes on a command line, and ")
                            : QString();
    *error = QStringLiteral(
                 "%1: a proxy with credentials (USER:PASSWORD@HOST) is refused: %2the music "
                 "requests cannot send credentials to a proxy")
                 .arg(where, why);
    return false;
  }
  const qsizetype scheme = text.indexOf(QLatin1String("://"));
  if (scheme >= 0) {
    if (text.left(scheme).compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
      *error = QStringLiteral("%1: '%2': only an HTTP proxy (http://) can be used")
                   .arg(where, ShownText(text));
      return false;
    }
    text = text.mid(scheme + 3);
  }
  if (text.endsWith(u'/')) text.chop(1);
  const qsizetype colon = text.lastIndexOf(u':');
  const QString host = colon < 0 ? text : text.left(colon);
  if (host.isEmpty() || host.contains(u':') || host.contains(u'/') || host.startsWith(u'-') ||
      host.contains(QRegularExpression(QStringLiteral("\\s")))) {
    *error = QStringLiteral("%1: '%2' is not HOST[:PORT]").arg(where, ShownText(given));
    return false;
  }
  int32_t port = kDefaultProxyPort;
  if (colon >= 0) {
    const QString portText = text.mid(colon + 1);
    uint16_t value = 0;
    if (!ParsePortNumber(portText, &value)) {
      *error =
          QStringLiteral("%1: '%2' is no port from 1 to 65535").arg(where, ShownText(portText));
      return false;
    }
    port = value;
  }
  proxy->host = host;
  proxy->port = port;
  return true;
}

// One no_proxy entry as the engine's patterns: "*", a domain (itself and its subdomains),
// an address, or a range whose prefix is a whole number of bytes.
bool NoProxyPatterns(const QString& entry, QStringList* patterns) {
  if (entry == u'*') {
    patterns->append(entry);
    return true;
  }
  static const QRegularExpression range(
      QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})(?:/(\\d{1,2}))?$"));
  const QRegularExpressionMatch m = range.match(entry);
  if (m.hasMatch()) {
    const int prefix = m.captured(5).isEmpty() ? 32 : m.captured(5).toInt();
    if (prefix % 8 != 0 || prefix == 0 || prefix > 32) return false;
    QStringList parts;
    for (int i = 1; i <= prefix / 8; ++i) parts.append(m.captured(i));
    patterns->append(parts.join(u'.') + (prefix < 32 ? QStringLiteral(".*") : QString()));
    return true;
  }
  QString domain = entry;
  if (domain.startsWith(QLatin1String("*."))) domain.remove(0, 2);
  if (domain.startsWith(u'.')) domain.remove(0, 1);
  if (domain.isEmpty() || domain.contains(u'*') || domain.contains(u':') || domain.contains(u'/'))
    return false;
  patterns->append(domain);
  patterns->append(QStringLiteral("*.") + domain);
  return true;
}

bool MatchesList(const QStringList& patterns, const QString& host) {
  for (const QString& pattern : patterns)
    if (http::MatchBypassPattern(pattern, host) == 0) return true;
  return false;
}

}  // namespace

bool ParseProxyArgument(const QString& text, ProxyOptions* proxy, QString* error) {
  if (proxy->given) {
    *error = QStringLiteral("--proxy is given twice");
    return false;
  }
  proxy->given = true;
  if (text == QLatin1String(kEnvChoice)) {
    proxy->fromEnvironment = true;
    return true;
  }
  return ParseProxyAddress(text, QStringLiteral("--proxy"), proxy, error);
}

bool AddProxyBypass(const QString& text, ProxyOptions* proxy, QString* error) {
  const QStringList patterns = text.split(u';', Qt::SkipEmptyParts);
  if (patterns.isEmpty()) {
    *error = QStringLiteral("--proxy-bypass needs at least one pattern (as in 10.*;cam.local)");
    return false;
  }
  for (const QString& pattern : patterns) {
    if (pattern.contains(u',') || pattern.contains(QRegularExpression(QStringLiteral("\\s")))) {
      *error = QStringLiteral(
                   "--proxy-bypass '%1': patterns are host names or addresses with '*', "
                   "separated by ';' (as in 10.*;cam.local)")
                   .arg(ShownText(text));
      return false;
    }
  }
  proxy->bypass += patterns;
  proxy->bypassGiven = true;
  return true;
}

bool FinishProxyOptions(ProxyOptions* proxy, QString* error) {
  if (!proxy->given) {
    if (proxy->bypassGiven || proxy->bypassLocal) {
      *error = QStringLiteral("%1 needs --proxy")
                   .arg(proxy->bypassGiven ? QStringLiteral("--proxy-bypass")
                                           : QStringLiteral("--bypass-local"));
      return false;
    }
    return true;
  }
  if (!proxy->fromEnvironment) return true;
  const QString address = Environment("http_proxy", "HTTP_PROXY");
  if (address.isEmpty()) {
    *error = QStringLiteral("--proxy env: neither http_proxy nor HTTP_PROXY is set");
    return false;
  }
  if (!ParseProxyAddress(address, QStringLiteral("http_proxy"), proxy, error)) return false;
  const QString noProxy = Environment("no_proxy", "NO_PROXY");
  for (const QString& entry :
       noProxy.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
    if (!NoProxyPatterns(entry, &proxy->bypass))
      proxy->notes.append(
          QStringLiteral("no_proxy entry '%1' is not used: only names, domains, addresses and "
                         "ranges of /8, /16, /24 or /32 are understood")
              .arg(ShownText(entry)));
  }
  return true;
}

void ApplyProxy(const ProxyOptions& proxy, ConnectionSettings* settings) {
  if (!proxy.given) return;
  settings->m_useProxy = 1;
  settings->m_proxyHost = proxy.host;
  settings->m_proxyPort = proxy.port;
  settings->m_bypassLocal = proxy.bypassLocal ? 1 : 0;
  settings->m_proxyBypass = proxy.bypass.join(u';');
  // The engine reads the list only together with its local-subnet check; without
  // --bypass-local the list is applied here, so that it bypasses exactly what it names.
  if (!proxy.bypassLocal && MatchesList(proxy.bypass, settings->m_cameraHost))
    settings->m_useProxy = 0;
}
