// SPDX-License-Identifier: MIT
#pragma once
// A raw RTSP client on 127.0.0.1 for the simulator's stream side: requests written byte for
// byte (a CSeq counted per connection), answers read with a bound, RTP sent interleaved.
#include <cstdint>
#include <string>

namespace sonvelle::test {

struct RtspReply {
  int status = 0;  // 0: no answer in time
  std::string head;
  std::string body;
  // A header's value from the head (case-insensitive name); empty when absent.
  std::string Header(const std::string& name) const;
  // The Session header's id, without ";timeout=...".
  std::string SessionId() const;
};

class RtspWireClient {
 public:
  explicit RtspWireClient(uint16_t port);
  ~RtspWireClient();
  RtspWireClient(const RtspWireClient&) = delete;
  RtspWireClient& operator=(const RtspWireClient&) = delete;

  bool Connected() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // extraHeaders: whole lines ending in CR LF.
  RtspReply Request(const std::string& method, const std::string& uri,
                    const std::string& extraHeaders = {}, int timeoutMs = 5000);
  bool SendRaw(const std::string& bytes);
  // The next answer on the connection (interleaved frames before it are skipped).
  RtspReply ReadReply(int timeoutMs);
  bool SendInterleaved(int channel, const std::string& packet);

 private:
  int m_fd = -1;
  int m_cseq = 0;
  std::string m_pending;
};

// An RTP packet: version 2, no CSRC or extension.
std::string RtpPacket(int payloadType, uint16_t sequence, uint32_t timestamp, uint32_t ssrc,
                      const std::string& payload);
// The Authorization value that answers a WWW-Authenticate challenge (Digest with qop=auth, or
// Basic), computed here independently of the simulator.
std::string AnswerChallenge(const std::string& challenge, const std::string& user,
                            const std::string& password, const std::string& method,
                            const std::string& uri);

}  // namespace sonvelle::test
