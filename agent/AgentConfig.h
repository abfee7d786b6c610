// SPDX-License-Identifier: MIT
#pragma once
// The agent's configuration file: "key = value" lines, '#' comment lines, and one
// "[rule NAME]" section per rule. It is read whole and checked before anything runs; the
// first bad line stops the agent with the file, the line and the reason.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

#include "agent/AgentAction.h"

namespace agent {

inline constexpr qsizetype kMaxConfigBytes = 1024 * 1024;
inline constexpr qsizetype kMaxConfigLineBytes = 4096;
inline constexpr int kMaxRules = 256;
inline constexpr int kMaxMatchesPerRule = 32;
inline constexpr int kMaxMatchDepth = 16;
inline constexpr int kMaxIntervalSeconds = 86400;
inline constexpr uint16_t kDefaultBrokerPort = 1883;
inline constexpr uint16_t kDefaultBrokerTlsPort = 8883;

struct RuleMatch {
  QStringList path;  // the dotted path, one member name a step
  QString value;
  bool operator==(const RuleMatch&) const = default;
};

struct Rule {
  QString name;
  int line = 0;  // of its [rule NAME] header
  QString topic;
  std::vector<RuleMatch> matches;  // all must hold
  Action action;
  QStringList cameras;  // references as written: a name, name:, mac: or group:
  int cameraLine = 0;
  int cooldownSeconds = 30;
};

struct AgentConfig {
  QString file;  // where it was read from, for messages
  QString site;
  QString brokerHost = QStringLiteral("127.0.0.1");
  uint16_t brokerPort = kDefaultBrokerPort;
  bool brokerPortGiven = false;
  QString brokerCredentials;  // a file: one line USER:PASSWORD, mode 0600
  QString brokerCa;           // a CA file: the broker is reached over TLS
  QString inventory;          // empty: the user's inventory
  int checkIntervalSeconds = 30;
  int searchIntervalSeconds = 300;
  QString discoveryPrefix = QStringLiteral("homeassistant");
  QString sounds;  // the folder "sound NAME" plays from; empty: no sounds
  uint32_t soundSlot = 5;
  uint32_t announceSlot = 5;
  QString voice = QStringLiteral("en");
  std::vector<Rule> rules;
  // The line each global key was given on (0 for an option), for later checks' messages.
  std::map<QString, int> lines;
};

struct ConfigError {
  QString file;
  int line = 0;  // 0: the file as a whole, or an option
  QString reason;
  // "FILE:LINE: REASON" (or "FILE: REASON").
  QString Text() const;
};

// Parses the whole text; relative paths are taken from the file's folder. False with the
// first error.
bool ParseAgentConfig(const QByteArray& text, const QString& file, AgentConfig* out,
                      ConfigError* error);
// Reads and parses the file; a missing, unreadable, oversized or special file is an error.
bool ReadAgentConfig(const QString& file, AgentConfig* out, ConfigError* error);
// Sets one global key as an option would ("--site NAME"); false with why.
bool SetConfigKey(AgentConfig* config, const QString& key, const QString& value, QString* why);
// The global keys an option may set, in the order the help lists them.
QStringList ConfigKeys();
// A site name or topic prefix as a topic level takes it: empty when fine.
QString TopicLevelProblem(const QString& what, const QString& value);

}  // namespace agent
