// SPDX-License-Identifier: MIT
#pragma once
// The configuration checked against the machine, before the agent touches any camera: a site
// is named, the credentials and CA files read, the inventory reads, every rule's cameras are
// cameras of it, and the sounds the rules play are files of the sounds folder.
#include "agent/AgentConfig.h"
#include "inventory/Inventory.h"
#include "platform/credentials_file.h"

namespace agent {

struct AgentSetup {
  AgentConfig config;
  platform::Credentials credentials;
  inventory::Inventory inventory;
  QString inventoryFile;
};

// False, with the line of the key at fault (0 for an option or a missing key).
bool CheckAgentSetup(const AgentConfig& config, AgentSetup* out, ConfigError* error);

// The sound file NAME stands for in the folder; empty, with why, when NAME is no plain name or
// no regular file there.
QString SoundFile(const QString& folder, const QString& name, QString* why);

}  // namespace agent
