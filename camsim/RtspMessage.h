// SPDX-License-Identifier: MIT
#pragma once
// The RTSP requests a stream camera reads and the answers it writes: a request's line, headers
// and body taken from the front of what a connection has received, within fixed limits, and
// the Transport header of a SETUP.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace camsim {

inline constexpr size_t kMaxRtspHeadBytes = 16 * 1024;
inline constexpr size_t kMaxRtspHeaderLines = 64;
inline constexpr size_t kMaxRtspBodyBytes = 64 * 1024;

struct RtspRequest {
  std::string method;
  std::string uri;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;
  // The first header of this name (case-insensitive), trimmed; empty when absent.
  std::string Header(std::string_view name) const;
  bool Has(std::string_view name) const;
};

enum class RtspParse { kNeedMore, kDone, kBad };

// One request from the front of `buffer`: kDone with the bytes it took, kNeedMore while it is
// incomplete, kBad with why (then the status to answer) when it breaks a rule or a limit.
RtspParse ParseRtspRequest(std::string_view buffer, RtspRequest* request, size_t* consumed,
                           int* badStatus, std::string* why);

struct RtspResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Status line, CSeq (when known), the headers, Content-Length when there is a body.
  std::string Text(const std::string& cseq) const;
};

const char* RtspReason(int status);

struct RtspTransport {
  bool tcp = false;
  int rtpChannel = -1;  // interleaved channels
  int rtcpChannel = -1;
  int rtpPort = 0;  // client ports over UDP
  int rtcpPort = 0;
};

// The first transport of a SETUP's header that this camera can serve: RTP/AVP/TCP with
// interleaved channels, or RTP/AVP[/UDP] unicast with client ports. False when none is.
bool ParseRtspTransport(std::string_view header, RtspTransport* transport);

// "a-b" or "a": two numbers (the second one more than the first when absent).
bool ParseNumberPair(std::string_view text, int* first, int* second);

}  // namespace camsim
