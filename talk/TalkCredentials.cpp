// SPDX-License-Identifier: MIT
#include "talk/TalkCredentials.h"

#include <utility>

#include "platform/credentials_file.h"

namespace talk {

bool ReadTalkCredentialsFile(const std::string& file, Credentials* out, std::string* why) {
  platform::Credentials read;
  if (!platform::ReadCredentialsFile(file, &read, why)) return false;
  out->user = std::move(read.user);
  out->password = std::move(read.password);
  return true;
}

Credentials EnvironmentTalkCredentials() {
  const platform::Credentials read =
      platform::EnvironmentCredentials(kRtspUserVariable, kRtspPasswordVariable);
  return {read.user, read.password};
}

bool LoadTalkCredentials(const std::string& file, Credentials* out, std::string* why) {
  if (file.empty()) {
    *out = EnvironmentTalkCredentials();
    return true;
  }
  return ReadTalkCredentialsFile(file, out, why);
}

}  // namespace talk
