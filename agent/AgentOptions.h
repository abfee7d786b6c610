// SPDX-License-Identifier: MIT
#pragma once
// The agent's command line: where its configuration is, and options that override the file's
// keys of the same names. Credentials never come from here.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace agent {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct AgentOptions {
  QString config;      // empty: DefaultConfigFile()
  bool check = false;  // --check: read and check the configuration, then end
  bool help = false;
  bool version = false;
  std::vector<std::pair<QString, QString>> overrides;  // key, value, in the order given
};

// The user's sonvelle/agent.conf when it exists, else /etc/sonvelle/agent.conf.
QString DefaultConfigFile();
// False with why ("--site: ...") for an unknown option or a missing value.
bool ParseAgentOptions(const QStringList& args, AgentOptions* out, QString* why);
QString AgentHelp();

}  // namespace agent
