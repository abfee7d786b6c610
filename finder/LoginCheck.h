// SPDX-License-Identifier: MIT
#pragma once
// Asks a camera whether it accepts a user name and password.
#include <cstdint>
#include <string>

namespace pelq {

enum LoginResult : int32_t {
  kLoginAccepted = 0,
  kLoginRefused = 1,   // the camera answered, but not with 200
  kLoginNoAnswer = 2,  // no connection, or no answer within the time limit
};

constexpr long kLoginConnectLimitMs = 3000;
constexpr long kLoginTotalLimitMs = 5000;

// HTTP Basic against GET /login.cgi on the camera's HTTP port; never through a proxy.
LoginResult CheckCameraLogin(const std::string& ip, uint16_t port, const std::string& user,
                             const std::string& password);

}  // namespace pelq
