// SPDX-License-Identifier: MIT
#include "agent/MqttLink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "agent/AgentLog.h"
#include "platform/wipe.h"

namespace agent {

namespace {
// Keeps one libmosquitto client connected from a thread of its own and passes messages both ways.
// Start configures the client and launches Serve, which connects, runs the network loop and
// retries after a loss; the callbacks run inside that loop, on that thread. Publish may be called
// from other threads and records each message id in m_inFlight until OnPublish removes it, which
// lets Stop wait for its last message. m_mutex guards those ids and m_stopMutex guards the stop
// flag.
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

// libmosquitto has to be initialised before its other calls; the static local in the constructor
// does this once, however many links are made.
struct LibraryInit {
  LibraryInit() { mosquitto_lib_init(); }
};
}  // namespace

MqttLink::MqttLink() {
  static LibraryInit init;
  (void)init;
}

MqttLink::~MqttLink() {
  // Stop joins the thread, which must happen before the client it uses is destroyed. With a wait
  // of 0 no "offline" is published, and a normal disconnect makes the broker drop the Last Will,
  // so call Stop with a positive wait first if others should be told.
  if (m_started) Stop(0);
  if (m_mosq) mosquitto_destroy(m_mosq);
  platform::Wipe(&m_settings.password);
}

bool MqttLink::Start(LinkSettings settings, MessageFn onMessage, std::string* why) {
  m_settings = std::move(settings);
  m_onMessage = std::move(onMessage);
  // The clean session means the broker forgets the subscriptions at each disconnect, hence
  // OnConnect makes them again. The this pointer comes back as self in the callbacks.
  m_mosq = mosquitto_new(m_settings.clientId.c_str(), true, this);
  if (!m_mosq) {
    *why = "the MQTT client could not be made";
    return false;
  }
  mosquitto_connect_callback_set(m_mosq, OnConnect);
  mosquitto_disconnect_callback_set(m_mosq, OnDisconnect);
  mosquitto_message_callback_set(m_mosq, OnMessage);
  mosquitto_publish_callback_set(m_mosq, OnPublish);
  // The will has to be set before connecting, since it travels in the connect request. The size
  // less one leaves out the terminating zero: 7 bytes for "offline".
  int rc = mosquitto_will_set(m_mosq, m_settings.statusTopic.c_str(), sizeof kOffline - 1, kOffline,
                              1, true);
  if (rc == MOSQ_ERR_SUCCESS && !m_settings.user.empty())
    rc = mosquitto_username_pw_set(m_mosq, m_settings.user.c_str(), m_settings.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && !m_settings.caFile.empty())
    rc = mosquitto_tls_set(m_mosq, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
  // Needed because Serve runs the loop itself instead of letting the library start a thread, while
  // Publish and Stop use the client from elsewhere.
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_threaded_set(m_mosq, true);
  if (rc != MOSQ_ERR_SUCCESS) {
    *why = std::string("the MQTT settings were refused: ") + mosquitto_strerror(rc);
    return false;
  }
  m_started = true;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

bool MqttLink::Pause(int seconds) {
  std::unique_lock<std::mutex> lock(m_stopMutex);
  // The predicate covers both a false wake-up and a stop that was set before the wait began.
  return !m_stopWake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; });
}

void MqttLink::Serve() {
  const QString broker =
      QStringLiteral("%1:%2").arg(QString::fromStdString(m_settings.host)).arg(m_settings.port);
  // Failed connects in a row wait 1, 2, 4, 8, 16 and then 30 seconds each time.
  int backoff = kReconnectFirstSeconds;
  QString lastProblem;
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(m_stopMutex);
      if (m_stop) return;
    }
    int rc = mosquitto_connect(m_mosq, m_settings.host.c_str(), m_settings.port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) {
      while (rc == MOSQ_ERR_SUCCESS) {
        {
          const std::lock_guard<std::mutex> lock(m_stopMutex);
          if (m_stop) return;
        }
        // The 500 ms limit bounds how long a quiet connection can delay the next look at m_stop.
        rc = mosquitto_loop(m_mosq, 500, 1);
      }
      backoff = kReconnectFirstSeconds;
    }
    // For MOSQ_ERR_ERRNO the cause is in errno, so it is read before other calls can overwrite it.
    const QString problem =
        QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? strerror(errno) : mosquitto_strerror(rc));
    // Said once per kind of trouble, not at every try.
    if (problem != lastProblem)
      Log(LogLevel::Warning,
          QStringLiteral(
              "the broker %1 cannot be reached (%2); retrying with a back-off of up to %3 s")
              .arg(broker, problem)
              .arg(kReconnectMostSeconds));
    lastProblem = problem;
    if (!Pause(backoff)) return;
    backoff = std::min(backoff * 2, kReconnectMostSeconds);
  }
}

void MqttLink::OnConnect(mosquitto* mosq, void* self, int rc) {
  auto* link = static_cast<MqttLink*>(self);
  if (rc != 0) {
    Log(LogLevel::Error, QStringLiteral("the broker refused the connection: %1")
                             .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
    return;
  }
  Log(LogLevel::Notice, QStringLiteral("connected to the broker %1:%2")
                            .arg(QString::fromStdString(link->m_settings.host))
                            .arg(link->m_settings.port));
  // Subscriptions are requested before "online" is published, so the status does not run ahead of
  // them.
  for (const QString& filter : link->m_settings.subscriptions) {
    const QByteArray f = filter.toUtf8();
    if (const int s = mosquitto_subscribe(mosq, nullptr, f.constData(), 1); s != MOSQ_ERR_SUCCESS)
      Log(LogLevel::Error, QStringLiteral("cannot subscribe to %1: %2")
                               .arg(filter, QString::fromUtf8(mosquitto_strerror(s))));
  }
  link->Publish(QString::fromStdString(link->m_settings.statusTopic), kOnline, true);
}

void MqttLink::OnDisconnect(mosquitto*, void*, int rc) {
  if (rc != 0) Log(LogLevel::Warning, QStringLiteral("the broker went away; reconnecting"));
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* link = static_cast<MqttLink*>(self);
  if (!message || !message->topic || !link->m_onMessage) return;
  const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
  // The handler runs on the network thread: a slow one holds up the keep-alive, and it must not
  // call Stop, which would join its own thread. No lock is held here, so it may call Publish.
  link->m_onMessage(QString::fromUtf8(message->topic), payload);
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
  auto* link = static_cast<MqttLink*>(self);
  {
    const std::lock_guard<std::mutex> lock(link->m_mutex);
    link->m_inFlight.erase(mid);
  }
  link->m_published.notify_all();
}

bool MqttLink::Publish(const QString& topic, const QByteArray& payload, bool retain, int* midOut) {
  const QByteArray t = topic.toUtf8();
  int mid = 0;
  // The lock is held from sending until the id is inserted. Otherwise an acknowledgement could
  // reach OnPublish first, erase nothing, and leave the id in the set for good.
  const std::lock_guard<std::mutex> lock(m_mutex);
  const int rc = mosquitto_publish(m_mosq, &mid, t.constData(), static_cast<int>(payload.size()),
                                   payload.constData(), 1, retain);
  if (rc != MOSQ_ERR_SUCCESS) {
    Log(LogLevel::Warning, QStringLiteral("a message to %1 was not sent: %2")
                               .arg(topic, QString::fromUtf8(mosquitto_strerror(rc))));
    return false;
  }
  m_inFlight.insert(mid);
  if (midOut) *midOut = mid;
  return true;
}

void MqttLink::Stop(int waitMs) {
  if (!m_started) return;
  // Makes a second call, such as the destructor's, return at once. m_stop is not set back, so a
  // stopped link cannot be started again.
  m_started = false;
  int mid = 0;
  // The network thread still runs, so the broker's acknowledgement can come in.
  if (waitMs > 0 && Publish(QString::fromStdString(m_settings.statusTopic), kOffline, true, &mid)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Running out of time is not an error; the shutdown goes on without the acknowledgement.
    m_published.wait_for(lock, std::chrono::milliseconds(waitMs),
                         [&] { return !m_inFlight.count(mid); });
  }
  {
    const std::lock_guard<std::mutex> lock(m_stopMutex);
    // Set under the mutex so that Pause cannot miss the change between testing the flag and going
    // to sleep.
    m_stop = true;
  }
  m_stopWake.notify_all();
  mosquitto_disconnect(m_mosq);
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace agent
