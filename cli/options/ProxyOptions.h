// SPDX-License-Identifier: MIT
#pragma once
// The proxy options of the music commands (--proxy, --proxy-bypass, --bypass-local) and
// how they reach the request engine's settings. The environment's proxy is used only when
// the user names it with "--proxy env".
#include <QString>
#include <QStringList>
#include <cstdint>

#include "music/ConnectionSettings.h"  // kDefaultProxyPort, for a proxy named without a port

struct ProxyOptions {
  bool given = false;  // --proxy was named
  bool fromEnvironment = false;
  QString host;
  int32_t port = kDefaultProxyPort;
  QStringList bypass;  // the engine's patterns ("*" wildcards), from --proxy-bypass and no_proxy
  bool bypassGiven = false;
  bool bypassLocal = false;
  QStringList notes;  // for the user: no_proxy entries that the patterns cannot express
};

// --proxy's value: HOST[:PORT] (port 8080 by default; "http://" before and "/" after are
// allowed) or "env". Credentials are refused without being echoed.
bool ParseProxyArgument(const QString& text, ProxyOptions* proxy, QString* error);
// --proxy-bypass's value: patterns separated by ';', as in "10.*;cam.local".
bool AddProxyBypass(const QString& text, ProxyOptions* proxy, QString* error);
// After every option was read: takes http_proxy/HTTP_PROXY and no_proxy/NO_PROXY when asked,
// and refuses bypass options without a proxy.
bool FinishProxyOptions(ProxyOptions* proxy, QString* error);
// The options onto the settings of a request to settings->m_cameraHost.
void ApplyProxy(const ProxyOptions& proxy, ConnectionSettings* settings);
