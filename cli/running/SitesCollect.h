// SPDX-License-Identifier: MIT
#pragma once
// Connects to a broker as a short-lived client, subscribes to every site's status and camera
// states, and hands each message that comes within the collection time to a callback.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kSitesConnectMs = 5000;

struct SitesBroker {
  std::string host;
  int port = 1883;
  std::string user;  // empty: anonymous
  std::string password;
  std::string caFile;  // non-empty: TLS
};

// False, with why, when the broker cannot be reached or refuses the client.
bool CollectSites(const SitesBroker& broker, int collectMs,
                  const std::function<void(const QString& topic, const QByteArray& payload)>& take,
                  QString* why);
