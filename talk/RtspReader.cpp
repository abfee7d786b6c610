// SPDX-License-Identifier: MIT
#include "talk/RtspReader.h"

#include <strings.h>

#include <cctype>

namespace talk {

namespace {

// Turns a growing byte buffer into whole items for a caller that alternates Feed and Next. Next
// skips blank lines and chooses by the first byte: '$' is cut out in place as a frame, anything
// else goes to ReadHead, which finds the end of the headers, splits them into lines and waits for
// the body. m_start marks the first unread byte and passes an item only once that item is whole,
// so after None the same bytes are parsed again. Fail fills m_error, and from then on Feed drops
// its input and Next returns Error.
std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// The digit limit comes before any conversion: callers that go on to stol or stoul pass at most 9,
// so the value stays within 999999999 and cannot overflow a 32-bit long. A sign, a space or an
// empty text fails.
bool AllDigits(const std::string& text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Spaces count as outside a token, so "CSeq : 5" is refused: the part before its colon is "CSeq "
// with a trailing space.
bool IsToken(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7f || c == ':') return false;
  }
  return true;
}

// Where the head (status line and headers) ends: after its blank line; npos when not yet.
size_t HeadEnd(const std::string& buffer, size_t start, size_t* bodyStart) {
  for (size_t i = buffer.find('\n', start); i != std::string::npos; i = buffer.find('\n', i + 1)) {
    // Both tests look past i only when those bytes have arrived; a buffer ending in the middle of
    // the blank line gives npos until more is fed. For "\r\n\r\n", i is the first '\n' and the
    // body starts at i + 3.
    if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
      *bodyStart = i + 2;
      return i;
    }
    if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
      *bodyStart = i + 3;
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

// The pointer leads into headers, so it holds only while that vector is left unchanged.
const std::string* RtspMessage::Header(const char* name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) == 0) return &value;
  }
  return nullptr;
}

std::vector<std::string> RtspMessage::Headers(const char* name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) == 0) values.push_back(value);
  }
  return values;
}

long RtspMessage::CSeq() const {
  const std::string* value = Header("CSeq");
  if (value == nullptr || !AllDigits(*value, 9)) return -1;
  return std::stol(*value);
}

void RtspReader::Feed(const char* data, size_t size) {
  if (!m_error.empty()) return;
  // What was read already is dropped once it is most of the buffer, so a long session's
  // stream of frames costs no more memory than one item.
  if (m_start > 0 && m_start >= m_buffer.size() / 2) {
    m_buffer.erase(0, m_start);
    m_start = 0;
  }
  m_buffer.append(data, size);
}

// The fixed prefix keeps m_error non-empty whatever why holds; Feed and Next use that as their
// stop flag.
RtspReader::Item RtspReader::Fail(std::string why) {
  m_error = "answer refused: " + std::move(why);
  m_buffer.clear();
  m_start = 0;
  return Item::Error;
}

std::string RtspReader::PendingWhat() const {
  size_t bodyStart = 0;
  // This test must come first: with nothing pending, m_start may equal the buffer's size and there
  // is no byte to look at.
  if (Pending() == 0) return "";
  if (m_buffer[m_start] == '$') return "an interleaved frame shorter than its length";
  if (HeadEnd(m_buffer, m_start, &bodyStart) == std::string::npos) return "headers without an end";
  return "a body shorter than its Content-Length (" + std::to_string(m_buffer.size() - bodyStart) +
         " bytes came)";
}

RtspReader::Item RtspReader::Next(RtspMessage* message, InterleavedFrame* frame) {
  if (!m_error.empty()) return Item::Error;
  // Blank lines between items are allowed, as in HTTP.
  while (m_start < m_buffer.size() && (m_buffer[m_start] == '\r' || m_buffer[m_start] == '\n')) {
    ++m_start;
  }
  if (m_start >= m_buffer.size()) return Item::None;
  if (m_buffer[m_start] == '$') {
    if (m_buffer.size() - m_start < 4) return Item::None;
    // High byte first: 0x01 0x40 gives 320. Without the unsigned char casts a byte from 0x80 up
    // could turn negative and spoil the sum.
    const size_t length =
        (static_cast<size_t>(static_cast<unsigned char>(m_buffer[m_start + 2])) << 8) |
        static_cast<unsigned char>(m_buffer[m_start + 3]);
    if (m_buffer.size() - m_start - 4 < length) return Item::None;
    frame->channel = static_cast<uint8_t>(m_buffer[m_start + 1]);
    frame->payload.assign(m_buffer, m_start + 4, length);
    m_start += 4 + length;
    return Item::Frame;
  }
  return ReadHead(message);
}

RtspReader::Item RtspReader::ReadHead(RtspMessage* message) {
  size_t bodyStart = 0;
  const size_t headEnd = HeadEnd(m_buffer, m_start, &bodyStart);
  if (headEnd == std::string::npos) {
    if (m_buffer.size() - m_start > kMaxRtspHeadBytes) {
      return Fail("headers longer than " + std::to_string(kMaxRtspHeadBytes / 1024) + " KiB");
    }
    return Item::None;
  }
  // A head that arrives complete in one Feed never meets the check above, so its size, blank line
  // included, is tested here as well.
  if (bodyStart - m_start > kMaxRtspHeadBytes) {
    return Fail("headers longer than " + std::to_string(kMaxRtspHeadBytes / 1024) + " KiB");
  }
  RtspMessage parsed;
  std::vector<std::string> lines;
  // headEnd is the '\n' of the last header line, so each find in this loop succeeds and the blank
  // line is never added to lines.
  for (size_t at = m_start; at <= headEnd;) {
    size_t end = m_buffer.find('\n', at);
    std::string line = m_buffer.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (!lines.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      if (lines.size() == 1) return Fail("a status line folded onto the next");
      lines.back() += " " + Trimmed(line);
    } else {
      lines.push_back(std::move(line));
    }
    // The extra one is the status line. Folded lines join the entry before them and do not count.
    if (lines.size() > kMaxRtspHeaderLines + 1) {
      return Fail("more than " + std::to_string(kMaxRtspHeaderLines) + " header lines");
    }
  }
  const std::string& first = lines.front();
  if (first.rfind("RTSP/", 0) == 0) {
    const size_t space = first.find(' ');
    const std::string code = space == std::string::npos ? "" : first.substr(space + 1, 3);
    // In "RTSP/1.0 200 OK" the space is at 8, the code is "200", index 12 must be a space and the
    // reason starts at 13. "RTSP/1.0 200" passes with an empty reason; "RTSP/1.0 2000" does not.
    if (first.compare(0, 8, "RTSP/1.0") != 0 || space != 8 || !AllDigits(code, 3) ||
        (first.size() > space + 4 && first[space + 4] != ' ')) {
      return Fail("a status line that is not RTSP/1.0 CODE REASON");
    }
    parsed.status = std::stoi(code);
    if (parsed.status < 100) return Fail("status " + code);
    parsed.reason = first.size() > space + 5 ? first.substr(space + 5) : "";
  } else {
    const size_t space = first.find(' ');
    const size_t version = first.rfind(" RTSP/1.0");
    // "OPTIONS * RTSP/1.0" has its first space at 7 and its version at 9. Without a target, as in
    // "OPTIONS RTSP/1.0", both are 7 and the line is refused.
    if (space == std::string::npos || version == std::string::npos || version <= space ||
        !IsToken(first.substr(0, space))) {
      return Fail("a line that is neither an answer nor a request");
    }
    parsed.method = first.substr(0, space);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    if (colon == std::string::npos || !IsToken(lines[i].substr(0, colon))) {
      return Fail("a header line without a name and ':'");
    }
    parsed.headers.emplace_back(lines[i].substr(0, colon), Trimmed(lines[i].substr(colon + 1)));
  }
  size_t length = 0;
  const std::vector<std::string> lengths = parsed.Headers("Content-Length");
  for (const std::string& value : lengths) {
    if (!AllDigits(value, 9)) return Fail("a Content-Length that is not a number");
    const size_t one = std::stoul(value);
    // Repeats of the same length are accepted. The address comparison exempts the first value,
    // which has nothing before it to agree with.
    if (&value != &lengths.front() && one != length) return Fail("two different Content-Lengths");
    length = one;
  }
  if (length > kMaxRtspBodyBytes) {
    return Fail("a body of " + std::to_string(length) + " bytes, more than " +
                std::to_string(kMaxRtspBodyBytes / 1024) + " KiB");
  }
  // m_start and *message are still untouched here, so the next call starts over from the status
  // line.
  if (m_buffer.size() - bodyStart < length) return Item::None;
  parsed.body.assign(m_buffer, bodyStart, length);
  m_start = bodyStart + length;
  *message = std::move(parsed);
  return Item::Message;
}

}  // namespace talk
