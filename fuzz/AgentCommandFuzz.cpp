// SPDX-License-Identifier: MIT
// The agent's reading of a command message as any broker client may send it, and of a rule's
// event message: whatever the bytes, a command is refused with a cause or carries values the
// cameras take, and a rule fires at most once within its cool-down.
#include <cstdlib>

#include "agent/AgentCommand.h"
#include "agent/AgentReply.h"
#include "agent/RuleBook.h"
#include "res/Limits.h"
#include "res/TextRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const agent::Command c = agent::ParseCommand(payload);
  if (c.refused.isEmpty()) {
    switch (c.action.kind) {
      case agent::ActionKind::Play:
        if (c.action.slot < 1 || c.action.slot > static_cast<uint32_t>(kSlotCount)) std::abort();
        break;
      case agent::ActionKind::Announce:
        if (!textrules::AnnounceTextProblem(c.action.text.toStdString()).empty()) std::abort();
        break;
      case agent::ActionKind::Sound:
        if (c.action.sound.contains(u'/') || c.action.sound.startsWith(u'.')) std::abort();
        break;
      case agent::ActionKind::Stop: break;
    }
  }
  // The reply is JSON whatever the id and the cause hold.
  if (agent::RefusedReply(c.id, c.actionName, c.refused).isEmpty()) std::abort();

  agent::Rule rule;
  rule.topic = QStringLiteral("nvr/#");
  rule.matches = {{{QStringLiteral("after"), QStringLiteral("label")}, QStringLiteral("person")}};
  rule.cooldownSeconds = 30;
  agent::RuleBook book({rule});
  const auto now = agent::RuleBook::Clock::now();
  const size_t first = book.Fire(QStringLiteral("nvr/events"), payload, now).size();
  if (first > 1 || !book.Fire(QStringLiteral("nvr/events"), payload, now).empty()) std::abort();
  return 0;
}
