// SPDX-License-Identifier: MIT
#pragma once
// The address of a stream camera (rtsp://HOST[:PORT]/PATH) and the path of its credentials
// file, checked as every way into the inventory takes them, so a hostile file or import can
// put neither a password nor a control character where a URL or a path is read.
#include <QString>
#include <cstdint>

namespace inventory {

inline constexpr uint16_t kDefaultRtspPort = 554;

// Empty when url is rtsp://HOST[:PORT][/PATH] of printable ASCII without user or password,
// host and port then set from it (554 when absent); else why not.
QString RtspUrlProblem(const QString& url, QString* host, uint16_t* port);
// True when the URL's authority holds a user or password (USER[:PASSWORD]@HOST).
bool RtspUrlHasUserInfo(const QString& url);

// Empty when path is absolute, at most kMaxPathLength characters and without control
// characters; else why not. What the file holds is read where a session is opened.
QString CredentialsPathProblem(const QString& path);

}  // namespace inventory
