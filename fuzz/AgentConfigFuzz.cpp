// SPDX-License-Identifier: MIT
// The agent's configuration file as a hand edit or a damaged disk may leave it: read or
// refused with a line inside the text, and a file read holds only values the agent takes.
#include <mosquitto.h>

#include <cstdlib>

#include "agent/AgentConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  agent::AgentConfig config;
  agent::ConfigError error;
  if (!agent::ParseAgentConfig(text, QStringLiteral("/etc/sonvelle/agent.conf"), &config, &error)) {
    if (error.reason.isEmpty() || error.line < 0 || error.line > text.count('\n') + 1) std::abort();
    return 0;
  }
  if (!config.site.isEmpty() &&
      !agent::TopicLevelProblem(QStringLiteral("site"), config.site).isEmpty())
    std::abort();
  if (config.rules.size() > static_cast<size_t>(agent::kMaxRules)) std::abort();
  for (const agent::Rule& r : config.rules) {
    const QByteArray topic = r.topic.toUtf8();
    if (mosquitto_sub_topic_check2(topic.constData(), static_cast<size_t>(topic.size())) !=
        MOSQ_ERR_SUCCESS)
      std::abort();
    if (r.cameras.isEmpty() || r.matches.size() > static_cast<size_t>(agent::kMaxMatchesPerRule))
      std::abort();
  }
  return 0;
}
