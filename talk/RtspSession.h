// SPDX-License-Identifier: MIT
#pragma once
// One talk session with one stream camera, on our own small RTSP control client: DESCRIBE with
// the back-channel requirement, SETUP of the sendonly audio track, PLAY, keep-alive before the
// session's time-out, TEARDOWN. RTP packets go interleaved on the connection or over UDP. Every
// wait is bounded by the request limit; a cancel flag ends any of them early.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "talk/TalkFormat.h"
#include "talk/TalkTarget.h"

namespace talk {

class RtspSession {
 public:
  RtspSession(TalkTarget target, Transport transport, int32_t requestMs,
              const std::atomic<bool>* cancel);
  ~RtspSession();  // closes the connection (no TEARDOWN: Close sends that)
  RtspSession(const RtspSession&) = delete;
  RtspSession& operator=(const RtspSession&) = delete;

  // Connect, DESCRIBE (a 401 answered once with Digest or Basic), SETUP, PLAY. False with
  // Error() and Status() saying where and why.
  bool Open();
  // Connect and DESCRIBE only, to the talk format chosen: what a health check asks, since it
  // opens no session (a camera that allows one stays free). False as Open is.
  bool Describe();
  const TalkFormat& Format() const { return m_format; }

  // Queues one RTP packet (header first) for the camera and sends what the connection takes
  // without blocking. False once the camera has taken nothing for stallMs (Error: "stopped
  // reading") or the connection is gone.
  bool SendRtp(const uint8_t* packet, size_t size, int32_t stallMs);
  // Reads what the camera sent (RTCP, answers), sends a keep-alive when half the session's
  // time-out has passed, flushes queued packets. Call at least every 100 ms while open.
  bool Service(int32_t stallMs);
  // Flushes what is queued (bounded by the request limit), sends TEARDOWN, closes.
  void Close();

  const std::string& Error() const { return m_error; }
  int Status() const { return m_status; }

 private:
  struct State;
  State* m_state = nullptr;
  TalkTarget m_target;
  Transport m_transport;
  int32_t m_requestMs;
  const std::atomic<bool>* m_cancel;
  TalkFormat m_format;
  std::string m_error;
  int m_status = 0;
};

}  // namespace talk
