// SPDX-License-Identifier: MIT
#pragma once
// What every camera request passes to the request engine.
#include <QString>
#include <cstdint>

// How long a camera request may take, in milliseconds, unless a caller says otherwise.
inline constexpr int32_t kDefaultTimeoutMs = 300000;
// The port of a proxy named without one, in the desktop's settings and on the command line.
inline constexpr int32_t kDefaultProxyPort = 8080;

struct ConnectionSettings {
  QString m_cameraHost;
  int32_t m_cameraPort = 80;
  QString m_userName;
  QString m_password;
  int32_t m_timeoutMs = kDefaultTimeoutMs;
  QString m_proxyHost;
  int32_t m_proxyPort = kDefaultProxyPort;
  int32_t m_useProxy = 0;
  int32_t m_bypassLocal = 0;
  QString m_proxyBypass;
};
