// SPDX-License-Identifier: MIT
#pragma once
// What came of one camera's talk session, as a row of data for the front ends' reports.
#include <cstdint>
#include <string>

namespace talk {

struct TalkOutcome {
  enum class End { Succeeded, Failed, Stopped, NotStarted };
  int index = 0;  // in the plan's targets
  End end = End::NotStarted;
  // Why it failed, for the user: "no talk track (551)", "wrong credentials (401)", "refused
  // a second session (453)", "DESCRIBE not answered in 5 s", "stopped reading", ...
  std::string error;
  int status = 0;              // the last RTSP status received; 0: none
  std::string format;          // TalkFormat::Name() of the track used; empty before SETUP
  uint64_t packets = 0;        // RTP packets sent
  uint64_t bytes = 0;          // of RTP payload sent
  int64_t firstPacketMs = -1;  // from the start of Run to the first packet sent; -1: none
  int64_t soundMs = 0;         // of sound sent, by RTP time
  int64_t ms = 0;              // wall time of the session
};

}  // namespace talk
