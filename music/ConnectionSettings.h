#pragma once
// What every camera request passes to the request engine.
#include <QString>
#include <cstdint>

struct ConnectionSettings {
  QString m_cameraHost;
  int32_t m_cameraPort = 80;
  QString m_userName;
  QString m_password;
  int32_t m_timeoutMs = 300000;
  QString m_proxyHost;
  int32_t m_proxyPort = 8080;
  int32_t m_useProxy = 0;
  int32_t m_bypassLocal = 0;
  QString m_proxyBypass;
};
