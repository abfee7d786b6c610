// SPDX-License-Identifier: MIT
#pragma once
// The agent's peers for its process tests: a real mosquitto broker on a loopback port of its
// own, mosquitto_pub and mosquitto_sub as independent clients, and the agent itself as a
// process with a private home, inventory and settings store.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace agenttest {

class Broker {
 public:
  // passwordFile: a mosquitto password file; the broker then refuses anonymous clients.
  // listenerLines: more lines for its listener (a certificate and key: TLS).
  explicit Broker(uint16_t port = 0, const QString& passwordFile = {},
                  const QString& listenerLines = {});
  ~Broker();
  bool Started() const { return m_started; }
  QString Error() const { return m_error; }
  uint16_t Port() const { return m_port; }
  void Stop();
  // Starts it again on the same port.
  bool Restart();

 private:
  bool Launch();
  QTemporaryDir m_dir;
  QString m_passwordFile;
  QString m_listenerLines;
  QProcess m_process;
  uint16_t m_port = 0;
  bool m_started = false;
  QString m_error;
};

// The retained message of a topic, or empty when none comes within timeoutMs.
QByteArray RetainedOf(uint16_t port, const QString& topic, int timeoutMs = 3000);
// Waits until the retained message of the topic is wanted; false when it never is.
bool WaitForRetained(uint16_t port, const QString& topic, const QByteArray& wanted,
                     int timeoutMs = 15000);
// Publishes each payload as one message at QoS 1, in order; false when mosquitto_pub failed.
bool Publish(uint16_t port, const QString& topic, const QList<QByteArray>& payloads);

// A mosquitto_sub that is subscribed once Start returns; Next gives the messages' payloads.
class Subscriber {
 public:
  Subscriber(uint16_t port, const QString& topic);
  ~Subscriber();
  bool Start();
  // The next message's payload, or empty when none comes within timeoutMs.
  QByteArray Next(int timeoutMs = 20000);

 private:
  uint16_t m_port;
  QString m_topic;
  QProcess m_process;
  QByteArray m_buffer;
};

struct AgentFiles {
  QString dir;        // private home of the agent
  QString config;     // its configuration file
  QString inventory;  // its cameras.json
};

// Writes an inventory of cameras: each entry "NAME MAC HOST PORT GROUP,GROUP"; the MAC with
// colons or as the simulator gives it.
bool WriteInventory(const QString& file, const QStringList& entries);
bool WriteFile(const QString& file, const QByteArray& text, int mode = 0600);

class AgentProcess {
 public:
  AgentProcess(const AgentFiles& files, const QStringList& args, const QStringList& env = {});
  ~AgentProcess();
  bool Started() const { return m_started; }
  qint64 Pid() const { return m_process.processId(); }
  void Signal(int signal);
  // Waits for the end; the exit code, or -1 when it did not end (or crashed).
  int Wait(int timeoutMs = 15000);
  QByteArray Stderr();

 private:
  QProcess m_process;
  bool m_started = false;
  QByteArray m_stderr;
};

// Runs the agent to its end: exit code (-1: did not end in time) and its standard error.
int RunAgentOnce(const QStringList& args, QByteArray* err, const QStringList& env = {});
QString AgentBin();

}  // namespace agenttest
