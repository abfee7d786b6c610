// SPDX-License-Identifier: MIT
#include "cli/running/SitesCollect.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Gathers messages from an MQTT broker for a fixed time and hands each to the caller. CollectSites
// does all of it on the calling thread: libmosquitto gives its Session back to the callbacks as
// self, and they run inside mosquitto_loop, so the fields need no lock. The code in rc runs
// through the whole setup, and each later step is taken only while it still says success.
struct Session {
  const std::function<void(const QString&, const QByteArray&)>* take;
  int connack = -1;  // -1: none yet
  bool lost = false;
};

void OnConnect(mosquitto*, void* self, int rc) { static_cast<Session*>(self)->connack = rc; }
void OnDisconnect(mosquitto*, void* self, int) { static_cast<Session*>(self)->lost = true; }
void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  // The message belongs to the library and is gone after the callback, so topic and payload are
  // copied into Qt types.
  if (!m->topic || m->payloadlen < 0) return;
  (*static_cast<Session*>(self)->take)(
      QString::fromUtf8(m->topic), QByteArray(static_cast<const char*>(m->payload), m->payloadlen));
}

QString Problem(int rc) {
  // MOSQ_ERR_ERRNO means that the reason is in errno, which has to be read before another call
  // changes it.
  return QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
}

}  // namespace

bool CollectSites(const SitesBroker& broker, int collectMs,
                  const std::function<void(const QString&, const QByteArray&)>& take,
                  QString* why) {
  mosquitto_lib_init();
  Session session{&take};
  // A broker drops a client when another connects with the same id; the process id keeps two runs
  // on one machine apart.
  const std::string id = "sonvelle-cli-sites-" + std::to_string(getpid());
  mosquitto* mosq = mosquitto_new(id.c_str(), true, &session);  // destroyed at the end
  const QString where =
      QStringLiteral("%1:%2").arg(QString::fromStdString(broker.host)).arg(broker.port);
  bool ok = false;
  int rc = mosq ? MOSQ_ERR_SUCCESS : MOSQ_ERR_NOMEM;
  if (rc == MOSQ_ERR_SUCCESS && !broker.user.empty())
    rc = mosquitto_username_pw_set(mosq, broker.user.c_str(), broker.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && !broker.caFile.empty())
    rc = mosquitto_tls_set(mosq, broker.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (rc == MOSQ_ERR_SUCCESS) {
    mosquitto_connect_callback_set(mosq, OnConnect);
    mosquitto_disconnect_callback_set(mosq, OnDisconnect);
    mosquitto_message_callback_set(mosq, OnMessage);
    rc = mosquitto_connect(mosq, broker.host.c_str(), broker.port, 30);
  }
  using Clock = std::chrono::steady_clock;
  const auto connectBy = Clock::now() + std::chrono::milliseconds(kSitesConnectMs);
  // mosquitto_connect returns before the broker has accepted the client; the answer reaches
  // OnConnect from within this loop. Each turn waits at most about 100 ms, so the deadline is
  // noticed soon after it passes.
  while (rc == MOSQ_ERR_SUCCESS && session.connack < 0 && !session.lost && Clock::now() < connectBy)
    rc = mosquitto_loop(mosq, 100, 1);
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = QStringLiteral("the broker %1 cannot be reached: %2").arg(where, Problem(rc));
  } else if (session.connack < 0) {
    *why = QStringLiteral("the broker %1 did not answer within %2 s")
               .arg(where)
               .arg(kSitesConnectMs / 1000);
  } else if (session.connack != 0) {
    *why = QStringLiteral("the broker %1 refused the connection: %2")
               .arg(where, QString::fromUtf8(mosquitto_connack_string(session.connack)));
  } else {
    // Each + stands for exactly one topic level: sonvelle/shop/camera/gate/state matches the
    // second filter, sonvelle/shop/status the first.
    const char* filters[] = {"sonvelle/+/status", "sonvelle/+/camera/+/state"};
    rc = mosquitto_subscribe_multiple(mosq, nullptr, 2, const_cast<char* const*>(filters), 1, 0,
                                      nullptr);
    const auto until = Clock::now() + std::chrono::milliseconds(collectMs);
    while (rc == MOSQ_ERR_SUCCESS && !session.lost && Clock::now() < until)
      rc = mosquitto_loop(mosq, 100, 1);
    // Running out of time is the normal end, so a broker that sent no message at all still counts
    // as success.
    ok = rc == MOSQ_ERR_SUCCESS && !session.lost;
    if (!ok) *why = QStringLiteral("the broker %1 went away: %2").arg(where, Problem(rc));
    mosquitto_disconnect(mosq);
  }
  if (mosq) mosquitto_destroy(mosq);
  mosquitto_lib_cleanup();
  return ok;
}
