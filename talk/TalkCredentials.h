// SPDX-License-Identifier: MIT
#pragma once
// A stream camera's user and password: from a file only its owner may read (one line
// USER:PASSWORD, split at the first ':', so the password may hold ':', '@', '/', '%' and
// spaces), or from SONVELLE_RTSP_USER / SONVELLE_RTSP_PASSWORD. Never from the command line.
#include <string>

#include "talk/TalkTarget.h"

namespace talk {

inline constexpr const char* kRtspUserVariable = "SONVELLE_RTSP_USER";
inline constexpr const char* kRtspPasswordVariable = "SONVELLE_RTSP_PASSWORD";

// The file must be a regular file owned by this user, of mode 0600 or stricter. False with
// why (naming the mode found; never quoting the file's content).
bool ReadTalkCredentialsFile(const std::string& file, Credentials* out, std::string* why);
// The environment's pair; empty when neither variable is set.
Credentials EnvironmentTalkCredentials();
// The file when one is named, else the environment.
bool LoadTalkCredentials(const std::string& file, Credentials* out, std::string* why);

}  // namespace talk
