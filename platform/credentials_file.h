// SPDX-License-Identifier: MIT
#pragma once
// A user and password for a peer (the MQTT broker, a stream camera): from a file only its owner may
// read (one line USER:PASSWORD; the password may hold any byte but a line end), or from two
// environment variables. Never from the command line, never in a log.
#include <string>

namespace platform {

// The broker's pair, as the site service and 'sonvelle-cli sites' read it.
inline constexpr const char* kBrokerUserVariable = "SONVELLE_BROKER_USER";
inline constexpr const char* kBrokerPasswordVariable = "SONVELLE_BROKER_PASSWORD";

struct Credentials {
  std::string user;  // empty: none
  std::string password;
};

// Reads the file: it must be a regular file owned by this user, of mode 0600 or stricter. False
// with why (naming the mode found; never quoting the file's content).
bool ReadCredentialsFile(const std::string& file, Credentials* out, std::string* why);
// The environment's pair; user empty when userVariable is unset.
Credentials EnvironmentCredentials(const char* userVariable, const char* passwordVariable);

}  // namespace platform
