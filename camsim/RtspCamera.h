// SPDX-License-Identifier: MIT
#pragma once
// One simulated camera's RTSP side: its listening socket, its settings and faults, the one
// session it may be limited to, and the log of every request it was sent (rtsp/requests.jsonl
// in its storage folder). Connections are served by RtspServer.
#include <cstdint>
#include <mutex>
#include <string>

#include "camsim/JsonText.h"
#include "camsim/RtspAuth.h"
#include "camsim/RtspMessage.h"
#include "camsim/RtspSdp.h"

namespace camsim {

inline constexpr const char* kRtspPath = "/stream1";

struct RtspFaults {
  bool noTalk = false;      // a DESCRIBE that requires the back-channel gets 551
  int slowDescribeMs = 0;   // wait this long before answering DESCRIBE
  bool oneSession = false;  // a second session while one is open gets 453
  bool neverRead = false;   // after PLAY, the connection is no longer read
};

struct RtspSettings {
  RtspAuthMode auth = RtspAuthMode::kDigest;
  TalkCodec codec = TalkCodec::kPcmu;
  int sessionTimeoutS = 60;
  RtspFaults faults;
};

class RtspCamera {
 public:
  RtspCamera(RtspSettings settings, std::string user, std::string password, std::string storageDir);
  ~RtspCamera();
  RtspCamera(const RtspCamera&) = delete;
  RtspCamera& operator=(const RtspCamera&) = delete;

  bool Bind(const std::string& host, int port, std::string* error);
  int ListenSocket() const { return m_fd; }
  uint16_t Port() const { return m_port; }
  const std::string& Host() const { return m_host; }
  // rtsp://HOST:PORT/stream1
  std::string Url() const;

  const RtspSettings& Settings() const { return m_settings; }
  const RtspAuth& Auth() const { return m_auth; }
  // The folder of the numbered session's stored talk track.
  std::string SessionDir(int number) const;

  int NextConnection();
  // A new session's number, or 0 when the camera takes one session only and has it.
  int OpenSession();
  void CloseSession();

  // One line per request: when, which connection and session, the request line, its headers
  // (credentials hidden) and the status it was answered with; and a line on stderr.
  void LogRequest(int connection, int session, const RtspRequest& request, int status);
  // An event of a session (its time-out) in the same log.
  void LogEvent(int connection, int session, const std::string& event);

 private:
  // A log line's opening members (when, connection, session), left open for the rest.
  static JsonText LogLine(uint64_t atMs, int connection, int session);
  void AppendLog(const JsonText& line);

  RtspSettings m_settings;
  RtspAuth m_auth;
  std::string m_rtspDir;
  std::string m_host;
  int m_fd = -1;
  uint16_t m_port = 0;

  std::mutex m_mutex;  // guards everything below and the log file
  int m_connections = 0;
  int m_sessions = 0;
  int m_open = 0;
};

}  // namespace camsim
