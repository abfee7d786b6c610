// SPDX-License-Identifier: MIT
#pragma once
// The agent's one connection to the broker, over libmosquitto: a Last Will of "offline" on the
// status topic, "online" retained on every connect, the subscriptions made again on every
// connect, reconnects with a capped back-off, and a clean stop that says "offline" first.
#include <mosquitto.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace agent {

inline constexpr int kReconnectFirstSeconds = 1;
inline constexpr int kReconnectMostSeconds = 30;
inline constexpr int kKeepAliveSeconds = 30;

struct LinkSettings {
  std::string host;
  int port = 1883;
  std::string user;  // empty: anonymous
  std::string password;
  std::string caFile;  // non-empty: TLS
  std::string clientId;
  std::string statusTopic;
  QStringList subscriptions;  // at QoS 1
};

class MqttLink {
 public:
  using MessageFn = std::function<void(const QString& topic, const QByteArray& payload)>;
  MqttLink();
  ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // Starts the network thread; a broker that is not there yet is retried, so this fails only
  // on settings libmosquitto refuses (with why).
  bool Start(LinkSettings settings, MessageFn onMessage, std::string* why);
  // QoS 1; false when the library refused it (not connected: it is dropped, and said so).
  bool Publish(const QString& topic, const QByteArray& payload, bool retain, int* mid = nullptr);
  // Publishes "offline" (retained), waits up to waitMs for the broker to take it, disconnects
  // and stops the thread.
  void Stop(int waitMs);

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnPublish(mosquitto*, void* self, int mid);
  // The network thread: connects, serves the connection, and after a failure or a loss waits
  // a back-off that doubles up to kReconnectMostSeconds, until Stop.
  void Serve();
  // Waits the seconds unless Stop comes first; false when it came.
  bool Pause(int seconds);

  mosquitto* m_mosq = nullptr;  // made in the constructor, destroyed in the destructor
  LinkSettings m_settings;
  MessageFn m_onMessage;
  bool m_started = false;
  std::thread m_thread;
  std::mutex m_stopMutex;
  std::condition_variable m_stopWake;
  bool m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_published;
  std::set<int> m_inFlight;  // mids not yet acknowledged
};

}  // namespace agent
