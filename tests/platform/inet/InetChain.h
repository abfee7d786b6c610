// SPDX-License-Identifier: MIT
#pragma once
// The three handles of one request to a loopback port, closed in order
// request, connection, internet handle.
#include <QString>
#include <QStringList>

#include "platform/inet.h"

namespace sonvelle::test {

struct InetChain {
  platform::inet::Handle internet = nullptr;
  platform::inet::Handle connection = nullptr;
  platform::inet::Handle request = nullptr;

  InetChain(uint16_t port, const QString& verb, const QString& object,
            const QString* proxy = nullptr) {
    using namespace platform::inet;
    internet =
        InternetOpen(QStringLiteral("test-agent/1"), proxy ? AccessProxy : AccessDirect, proxy, 0);
    if (internet)
      connection = InternetConnect(internet, QStringLiteral("127.0.0.1"), port, nullptr, nullptr,
                                   ServiceHttp, 0, 0);
    if (connection)
      request = HttpOpenRequest(connection, verb, object, QStringLiteral("HTTP/1.0"), nullptr,
                                QStringList{QStringLiteral("*/*")}, FlagNoCacheWrite, 0);
  }
  ~InetChain() { CloseAll(); }
  InetChain(const InetChain&) = delete;
  InetChain& operator=(const InetChain&) = delete;

  void CloseAll() {
    for (platform::inet::Handle* handle : {&request, &connection, &internet}) {
      if (*handle) platform::inet::InternetCloseHandle(*handle);
      *handle = nullptr;
    }
  }
};

}  // namespace sonvelle::test
