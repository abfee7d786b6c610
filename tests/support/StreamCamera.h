// SPDX-License-Identifier: MIT
#pragma once
// Simulated stream cameras for a test: sonvelle-camsim started with --rtsp (and the given
// flags), their RTSP URLs, and what each camera stored of its talk sessions and requests.
//
//   StreamCamera cams({"--count", "2", "--rtsp-codec", "pcma"});
//   ASSERT_TRUE(cams.Started()) << cams.Process().Error();
//   ... talk to cams.Url(1) ...
//   const std::vector<int16_t> sound = cams.Sound(1, cams.Sessions(1).back());
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {

// One line of a session's packets.csv.
struct StoredRtpPacket {
  int64_t arrivalNs = 0;  // since the session's PLAY
  uint32_t sequence = 0;
  uint32_t timestamp = 0;
  int payloadType = 0;
  uint32_t ssrc = 0;
  size_t payloadBytes = 0;
};

// One line of the camera's requests log: a request with the status it got, or an event of a
// session (event non-empty: "timed out").
struct StoredRtspRequest {
  int connection = 0;
  int session = 0;  // 0: none yet
  std::string method;
  std::string uri;
  std::vector<std::pair<std::string, std::string>> headers;  // Authorization shows its scheme only
  int status = 0;
  std::string event;
  // The first header of this name (case-insensitive); empty when absent.
  std::string Header(const std::string& name) const;
};

class StreamCamera {
 public:
  explicit StreamCamera(std::vector<std::string> flags = {}, std::vector<std::string> env = {});

  bool Started() const { return m_process.Started() && !Url(0).empty(); }
  CamSimProcess& Process() { return m_process; }
  const CamSimProcess& Process() const { return m_process; }
  size_t Count() const { return m_process.Count(); }
  // rtsp://127.0.0.1:PORT/stream1, or empty when there is no such camera.
  std::string Url(size_t index = 0) const;
  uint16_t RtspPort(size_t index = 0) const;

  // The numbers of the camera's stored talk sessions, in order.
  std::vector<int> Sessions(size_t index = 0) const;
  std::string SessionDir(size_t index, int session) const;
  std::vector<StoredRtpPacket> Packets(size_t index, int session) const;
  // G.711 sessions: the samples of talk.wav (and its rate); empty when it is missing or broken.
  std::vector<int16_t> Sound(size_t index, int session, int* rate = nullptr) const;
  // AAC sessions: talk.aac, the access units as ADTS frames.
  std::string Adts(size_t index, int session) const;
  std::vector<StoredRtspRequest> Requests(size_t index = 0) const;

 private:
  CamSimProcess m_process;
};

// The samples of a 16-bit PCM WAV file (mono or the first channel); false when it is not one.
bool ReadWavSamples(const std::string& path, std::vector<int16_t>* samples, int* rate);

}  // namespace sonvelle::test
