// SPDX-License-Identifier: MIT
#pragma once
// The broker's user and password: from a file only its owner may read (one line
// USER:PASSWORD), or from SONVELLE_BROKER_USER and SONVELLE_BROKER_PASSWORD. Never from the
// command line, never in a log.
#include <string>

namespace agent {

struct BrokerCredentials {
  std::string user;  // empty: none
  std::string password;
};

// Reads the file: it must be a regular file of mode 0600 or stricter. False with why (the
// reason never quotes the file's content).
bool ReadBrokerCredentials(const std::string& file, BrokerCredentials* out, std::string* why);
// The environment's pair; user empty when SONVELLE_BROKER_USER is unset.
BrokerCredentials EnvironmentCredentials();

}  // namespace agent
