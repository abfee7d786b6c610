// SPDX-License-Identifier: MIT
#pragma once
// GStreamer's RTSP server with its ONVIF back-channel as a second, independent stream camera
// (tests/talk/peers/onvif_peer.py): on 127.0.0.1 at a free port, offering one G.711 talk
// track and writing what arrives, decoded, to a WAV file. Stopped with SIGTERM when the
// object goes.
//
//   std::string why;
//   if (!OnvifPeer::Available(&why)) GTEST_SKIP() << why;
//   OnvifPeer peer("pcma");
//   ASSERT_TRUE(peer.Started()) << peer.Error();
//   ... talk to peer.Url() ..., then peer.Samples()
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sonvelle::test {

class OnvifPeer {
 public:
  // False, with the reason, where python3-gi or the RTSP server's typelib is missing.
  static bool Available(std::string* why);

  // codec: "pcmu" or "pcma".
  explicit OnvifPeer(const std::string& codec = "pcmu", int startTimeoutMs = 10000);
  ~OnvifPeer();
  OnvifPeer(const OnvifPeer&) = delete;
  OnvifPeer& operator=(const OnvifPeer&) = delete;

  bool Started() const { return !m_url.empty(); }
  std::string Error() const;
  const std::string& Url() const { return m_url; }
  uint16_t Port() const;
  // The samples decoded so far, every session's one after another.
  std::vector<int16_t> Samples() const;
  // Sessions whose PLAY the peer has answered (it prints a line for each).
  int Sessions();

 private:
  void ReadLines(int timeoutMs);

  pid_t m_pid = -1;
  int m_stdout = -1;
  std::string m_dir;
  std::string m_url;
  std::string m_error;
  std::string m_pending;
  bool m_ready = false;
  int m_sessions = 0;
};

}  // namespace sonvelle::test
