// SPDX-License-Identifier: MIT
#include "camsim/RtspMessage.h"

#include <cctype>
#include <charconv>

namespace camsim {
namespace {

// Cuts one RTSP request off the front of a byte buffer, writes answers as text and picks a
// transport out of a SETUP header. ParseRtspRequest keeps no state between calls: while it answers
// kNeedMore, the caller passes the same bytes again with more appended, and parsing restarts at
// the front. The views taken on the way point into that buffer and are copied into strings before
// they go into the request. Content-Length, channels and ports all go through ParseNumber and
// share its limits.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Narrows the view without copying, so the result is valid only as long as the text behind it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The whole text must be used up, so "12a" and "+5" fail, while "-5" passes and is left to the
// caller's range check. Nine characters at most keep the value within 999999999, which fits an
// int. After a failure *value may still have changed: "12a" leaves 12 in it.
bool ParseNumber(std::string_view text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

RtspParse Bad(int status, const char* text, int* badStatus, std::string* why) {
  *badStatus = status;
  *why = text;
  return RtspParse::kBad;
}

}  // namespace

// An absent header and one sent with an empty value both give ""; Has tells them apart.
std::string RtspRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameText(key, name)) return value;
  return {};
}

bool RtspRequest::Has(std::string_view name) const {
  for (const auto& header : headers)
    if (SameText(header.first, name)) return true;
  return false;
}

RtspParse ParseRtspRequest(std::string_view buffer, RtspRequest* request, size_t* consumed,
                           int* badStatus, std::string* why) {
  const size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) {
    // Once more than 16384 bytes have come without a blank line, no further byte can make the head
    // short enough, so waiting would only grow the buffer.
    if (buffer.size() > kMaxRtspHeadBytes)
      return Bad(431, "the request's head is over 16 KiB", badStatus, why);
    return RtspParse::kNeedMore;
  }
  // A head can also be too long when its end is already in the buffer. The 4 counts the closing
  // CRLFs, so a head of exactly 16384 bytes passes.
  if (headEnd + 4 > kMaxRtspHeadBytes)
    return Bad(431, "the request's head is over 16 KiB", badStatus, why);
  // Filled locally and moved out at the end, so *request stays untouched on kNeedMore and kBad.
  RtspRequest parsed;
  // Keeps the CRLF of the last line but not the blank line's, so each line in head ends in CRLF
  // and the searches for one below cannot fail.
  std::string_view head = buffer.substr(0, headEnd + 2);
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  head.remove_prefix(lineEnd + 2);
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last)
    return Bad(400, "the request line is not METHOD URI VERSION", badStatus, why);
  parsed.method = line.substr(0, first);
  parsed.uri = line.substr(first + 1, last - first - 1);
  parsed.version = line.substr(last + 1);
  // Catches what the two positions let through: a leading space (empty method), two spaces with
  // nothing between (empty URI) and a fourth word (a space inside the URI).
  if (parsed.method.empty() || parsed.uri.empty() || parsed.uri.find(' ') != std::string::npos)
    return Bad(400, "the request line is not METHOD URI VERSION", badStatus, why);
  if (parsed.version != "RTSP/1.0") return Bad(505, "only RTSP/1.0 is spoken", badStatus, why);
  while (!head.empty()) {
    const size_t end = head.find("\r\n");
    const std::string_view header = head.substr(0, end);
    head.remove_prefix(end + 2);
    // The first colon splits the line, so a value may hold more of them, as a URL does.
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return Bad(400, "a header line without a name and ':'", badStatus, why);
    // Tested before adding, so the 64th line is kept and the 65th refused.
    if (parsed.headers.size() == kMaxRtspHeaderLines)
      return Bad(431, "more than 64 header lines", badStatus, why);
    parsed.headers.emplace_back(std::string(Trim(header.substr(0, colon))),
                                std::string(Trim(header.substr(colon + 1))));
  }
  // Stays 0 when Content-Length is absent or empty; the request then ends with its head.
  size_t length = 0;
  if (const std::string text = parsed.Header("Content-Length"); !text.empty()) {
    int value = 0;
    // The sign is checked before the cast, which would turn -1 into a huge size. A ten-digit
    // length fails in ParseNumber and gets 400, while 65537 is read and gets 413 below.
    if (!ParseNumber(text, &value) || value < 0)
      return Bad(400, "Content-Length is not a number", badStatus, why);
    if (static_cast<size_t>(value) > kMaxRtspBodyBytes)
      return Bad(413, "the body is over 64 KiB", badStatus, why);
    length = static_cast<size_t>(value);
  }
  // With headEnd at 100 and a length of 20, 124 bytes are needed. Until they are there nothing is
  // consumed, and the next call parses the head again. Bytes past them belong to the next request
  // and are not counted in *consumed.
  if (buffer.size() < headEnd + 4 + length) return RtspParse::kNeedMore;
  parsed.body = buffer.substr(headEnd + 4, length);
  *consumed = headEnd + 4 + length;
  *request = std::move(parsed);
  return RtspParse::kDone;
}

// A status missing from the table gets "Error", so the status line has a reason for any number.
const char* RtspReason(int status) {
  static const struct {
    int status;
    const char* reason;
  } kReasons[] = {{200, "OK"},
                  {400, "Bad Request"},
                  {401, "Unauthorized"},
                  {404, "Not Found"},
                  {405, "Method Not Allowed"},
                  {413, "Request Entity Too Large"},
                  {431, "Request Header Fields Too Large"},
                  {453, "Not Enough Bandwidth"},
                  {454, "Session Not Found"},
                  {455, "Method Not Valid in This State"},
                  {459, "Aggregate Operation Not Allowed"},
                  {461, "Unsupported Transport"},
                  {500, "Internal Server Error"},
                  {501, "Not Implemented"},
                  {505, "RTSP Version Not Supported"},
                  {551, "Option not supported"}};
  for (const auto& entry : kReasons)
    if (entry.status == status) return entry.reason;
  return "Error";
}

// Names and values are written as they stand, so they must hold no line break. Content-Length is
// derived from the body here and should not be among the headers too.
std::string RtspResponse::Text(const std::string& cseq) const {
  std::string text = "RTSP/1.0 " + std::to_string(status) + " " + RtspReason(status) + "\r\n";
  if (!cseq.empty()) text += "CSeq: " + cseq + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

// Without a dash, substr takes the whole text: "4" gives 4 and 5, as "4-5" does. "4-4" and "5-4"
// fail because the second must be larger, and "-4" fails because its first number is empty.
bool ParseNumberPair(std::string_view text, int* first, int* second) {
  const size_t dash = text.find('-');
  if (!ParseNumber(text.substr(0, dash), first)) return false;
  if (dash == std::string_view::npos) {
    *second = *first + 1;
    return true;
  }
  return ParseNumber(text.substr(dash + 1), second) && *second > *first;
}

// Tries the comma-separated offers in the client's order. For
// "RTP/AVP;multicast,RTP/AVP/TCP;interleaved=0-1" the first is passed over as multicast and the
// second gives channels 0 and 1. *transport is written only on success.
bool ParseRtspTransport(std::string_view header, RtspTransport* transport) {
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view spec = Trim(header.substr(0, comma));
    header.remove_prefix(comma == std::string_view::npos ? header.size() : comma + 1);
    // Fresh for each offer, so nothing from a refused one carries over.
    RtspTransport parsed;
    bool known = false;
    bool multicast = false;
    bool first = true;
    bool ports = false;
    while (!spec.empty()) {
      const size_t semi = spec.find(';');
      const std::string_view part = Trim(spec.substr(0, semi));
      spec.remove_prefix(semi == std::string_view::npos ? spec.size() : semi + 1);
      // The first part names the protocol, and plain RTP/AVP means UDP. The parts after it are
      // parameters, and unknown ones are ignored.
      if (first) {
        first = false;
        known = true;
        if (SameText(part, "RTP/AVP/TCP"))
          parsed.tcp = true;
        else if (!SameText(part, "RTP/AVP") && !SameText(part, "RTP/AVP/UDP"))
          known = false;
      } else if (SameText(part, "multicast")) {
        multicast = true;
      } else if (part.rfind("interleaved=", 0) == 0) {
        // 12 is the length of "interleaved=" and of "client_port=". A channel is one byte in an
        // interleaved frame, so "255" alone fails, as its second channel would be 256.
        ports = ParseNumberPair(part.substr(12), &parsed.rtpChannel, &parsed.rtcpChannel) &&
                parsed.rtcpChannel <= 255;
      } else if (part.rfind("client_port=", 0) == 0) {
        ports = ParseNumberPair(part.substr(12), &parsed.rtpPort, &parsed.rtcpPort) &&
                parsed.rtpPort > 0 && parsed.rtcpPort <= 65535;
      }
    }
    // The last test asks for the numbers that fit the protocol: a TCP offer with just client_port
    // still has rtpChannel at -1 and is passed over.
    if (known && !multicast && ports &&
        (parsed.tcp ? parsed.rtpChannel >= 0 : parsed.rtpPort > 0)) {
      *transport = parsed;
      return true;
    }
  }
  return false;
}

}  // namespace camsim
