// SPDX-License-Identifier: MIT
#pragma once
// What an RTSP server sends, read as it arrives: answers (status line, headers, a body of
// Content-Length bytes), the server's own requests, and interleaved frames ('$', channel,
// 16-bit length) mixed on one stream. A hostile stream is refused at fixed limits rather than
// buffered without end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace talk {

inline constexpr size_t kMaxRtspHeadBytes = 16 * 1024;
inline constexpr size_t kMaxRtspHeaderLines = 64;
inline constexpr size_t kMaxRtspBodyBytes = 64 * 1024;

struct RtspMessage {
  int status = 0;      // an answer's status; 0 for a request from the server
  std::string reason;  // an answer's reason phrase
  std::string method;  // a request's method; empty for an answer
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
  std::string body;
  // The first header of that name (case-insensitive), or null.
  const std::string* Header(const char* name) const;
  // Every header of that name, in order (a server may send several WWW-Authenticate).
  std::vector<std::string> Headers(const char* name) const;
  // The CSeq header as a number; -1 when missing or not a number.
  long CSeq() const;
};

struct InterleavedFrame {
  uint8_t channel = 0;
  std::string payload;
};

class RtspReader {
 public:
  enum class Item { None, Message, Frame, Error };
  void Feed(const char* data, size_t size);
  // The next whole item in what was fed; None when more bytes are needed. After Error, every
  // later call returns Error again (the stream cannot be resynchronised).
  Item Next(RtspMessage* message, InterleavedFrame* frame);
  const std::string& Error() const { return m_error; }
  // Bytes of an item begun but not whole (an answer whose body is short of its length).
  size_t Pending() const { return m_buffer.size() - m_start; }
  // Why the pending bytes are not a whole answer yet, for a time-out's message.
  std::string PendingWhat() const;

 private:
  Item Fail(std::string why);
  Item ReadHead(RtspMessage* message);
  std::string m_buffer;
  size_t m_start = 0;
  std::string m_error;
};

}  // namespace talk
