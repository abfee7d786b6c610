// SPDX-License-Identifier: MIT
#pragma once
// A scripted RTSP camera on 127.0.0.1 for wire tests: one thread that answers each request
// from a table by method (in order, the last answer repeating), records every request's
// bytes and every interleaved frame, and can answer late, never, by hanging up, or stop
// reading after a given request.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvelle::test {

struct PeerReply {
  // "{CSEQ}" becomes the request's CSeq and "{PORT}" the peer's port. Empty: no answer.
  std::string bytes;
  int delayMs = 0;
  bool closeAfter = false;
};

struct PeerRecord {
  std::string method;
  std::string uri;
  std::string raw;                             // the request's bytes, head and blank line
  int64_t atMs = 0;                            // since the connection was accepted
  std::string Header(const char* name) const;  // empty when absent
};

class RtspPeer {
 public:
  explicit RtspPeer(std::map<std::string, std::vector<PeerReply>> script);
  ~RtspPeer();
  RtspPeer(const RtspPeer&) = delete;
  RtspPeer& operator=(const RtspPeer&) = delete;

  // After answering this method, read nothing more (the socket's buffer is made small).
  void StopReadingAfter(std::string method) { m_stopAfter = std::move(method); }
  bool Start();
  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& path = "/talk") const;

  std::vector<PeerRecord> Requests() const;
  std::vector<std::string> Methods() const;
  std::vector<std::string> Frames() const;  // payloads of interleaved frames, channel first
  bool WaitForMethod(const std::string& method, int limitMs) const;

 private:
  void Serve();
  void Answer(int fd, const PeerRecord& record, int64_t startMs);
  std::map<std::string, std::vector<PeerReply>> m_script;
  std::map<std::string, size_t> m_used;
  std::string m_stopAfter;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<PeerRecord> m_requests;
  std::vector<std::string> m_frames;
};

// "RTSP/1.0 CODE REASON" with the CSeq, the headers given and a body with its length.
std::string RtspAnswer(const std::string& status, const std::string& headers = "",
                       const std::string& body = "");

}  // namespace sonvelle::test
