// SPDX-License-Identifier: MIT
// Reading what a camera sends: answers and interleaved frames on one stream, the Session and
// Transport headers, and the refusals of hostile answers at their limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talk/RtspReader.h"
#include "talk/RtspTransport.h"

namespace {

using talk::RtspReader;

// What a stream reads as: "M<status>" per message, "F<channel>:<payload>" per frame,
// "E" plus the error at the end.
std::string ReadAll(const std::string& stream, size_t piece) {
  RtspReader reader;
  std::string seen;
  // `<=` gives an empty stream one pass too. When the pieces divide the stream evenly, the last
  // pass feeds zero bytes, which must change nothing.
  for (size_t at = 0; at <= stream.size(); at += piece) {
    reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    talk::RtspMessage message;
    talk::InterleavedFrame frame;
    // One piece can complete several items, so the reader is drained to None before the next Feed.
    for (RtspReader::Item item; (item = reader.Next(&message, &frame)) != RtspReader::Item::None;) {
      // An error ends the reading at once. Items read before it stay in front of the "E" text, so
      // a case can show what was still accepted.
      if (item == RtspReader::Item::Error) return seen + "E" + reader.Error();
      if (item == RtspReader::Item::Frame) {
        seen += "F" + std::to_string(frame.channel) + ":" + frame.payload + " ";
      } else {
        seen += "M" + (message.method.empty() ? std::to_string(message.status) : message.method) +
                "/" + std::to_string(message.CSeq()) + "/" + message.body + " ";
      }
    }
  }
  // Bytes left over at the end are reported as "P" with the reader's own account of what was cut
  // short.
  return seen + (reader.Pending() > 0 ? "P" + reader.PendingWhat() : "");
}

TEST(RtspReader, ReadsAnswersAndFramesMixedInAnyPieces) {
  // The explicit length 4 is needed because the frame's head contains a zero byte, at which a
  // plain literal would end. The head says channel 1 and 4 payload bytes.
  const std::string frame = std::string("$\x01\x00\x04", 4) + "rtcp";
  // A single line of 17 KiB passes the 16 KiB limit for headers without coming near the limit on
  // lines.
  const std::string hugeHeader = "X-Pad: " + std::string(17 * 1024, 'a') + "\r\n";
  std::string manyLines;
  // Seventy short lines come to about 620 bytes, so they pass the limit of 64 lines while staying
  // far below 16 KiB. Each limit is thus tested alone.
  for (int i = 0; i < 70; ++i) manyLines += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* name;
    std::string stream;
    // Each item ends in a space. In the first case the five body bytes are "v=0" and its CRLF, so
    // the text is "M200/3/", the body, a space and then "F1:rtcp ".
    std::string seen;
  } const cases[] = {
      {"answer with body then frame",
       "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: 5\r\n\r\nv=0\r\n" + frame,
       "M200/3/v=0\r\n F1:rtcp "},
      {"frame between answers, LF only, no reason",
       "RTSP/1.0 551\nCSeq: 1\n\n" + frame + "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n",
       "M551/1/ F1:rtcp M200/2/ "},
      {"folded header and the camera's own request",
       "RTSP/1.0 200 OK\r\nCSeq:\r\n 7\r\n\r\nOPTIONS * RTSP/1.0\r\nCSeq: 9\r\n\r\n",
       "M200/7/ MOPTIONS/9/ "},
      {"empty frame", std::string("$\x00\x00\x00", 4), "F0: "},
      {"body shorter than its length",
       "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 50\r\n\r\nv=0",
       "Pa body shorter than its Content-Length (3 bytes came)"},
      {"headers without end", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", "Pheaders without an end"},
      {"frame short of its length", std::string("$\x00\x01\x00", 4) + "abc",
       "Pan interleaved frame shorter than its length"},
      {"huge headers", "RTSP/1.0 200 OK\r\n" + hugeHeader + "\r\n",
       "Eanswer refused: headers longer than 16 KiB"},
      {"huge headers never ended", "RTSP/1.0 200 OK\r\n" + hugeHeader,
       "Eanswer refused: headers longer than 16 KiB"},
      {"too many lines", "RTSP/1.0 200 OK\r\n" + manyLines + "\r\n",
       "Eanswer refused: more than 64 header lines"},
      {"body over the limit", "RTSP/1.0 200 OK\r\nContent-Length: 70000\r\n\r\n",
       "Eanswer refused: a body of 70000 bytes, more than 64 KiB"},
      {"two lengths", "RTSP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       "Eanswer refused: two different Content-Lengths"},
      {"length not a number", "RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n",
       "Eanswer refused: a Content-Length that is not a number"},
      {"HTTP instead", "HTTP/1.1 200 OK\r\n\r\n",
       "Eanswer refused: a line that is neither an answer nor a request"},
      {"bad status", "RTSP/1.0 2x0 OK\r\n\r\n",
       "Eanswer refused: a status line that is not RTSP/1.0 CODE REASON"},
      {"header without colon", "RTSP/1.0 200 OK\r\nCSeq 1\r\n\r\n",
       "Eanswer refused: a header line without a name and ':'"},
  };
  for (const Case& c : cases) {
    // One byte at a time, seven at a time and the whole stream at once must all read the same,
    // errors included. That catches a result which depends on where a piece happens to end.
    for (const size_t piece : {size_t{1}, size_t{7}, c.stream.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(ReadAll(c.stream, piece), c.seen);
    }
  }
}

TEST(RtspReader, LongStreamOfFramesKeepsTheBufferSmall) {
  RtspReader reader;
  // 0xac is 172, written into the low length byte, so each frame is 176 bytes and the 5000 rounds
  // feed 880,000 bytes.
  const std::string frame = std::string("$\x00\x00\xac", 4) + std::string(0xac, 'x');
  talk::RtspMessage message;
  talk::InterleavedFrame got;
  for (int i = 0; i < 5000; ++i) {
    reader.Feed(frame.data(), frame.size());
    // Each Feed brings exactly one whole frame, and one Next must return it. Falling behind by
    // even one frame would fail here.
    ASSERT_EQ(reader.Next(&message, &got), RtspReader::Item::Frame);
  }
  // Nothing may be left waiting after the last frame: the reader has to count consumed bytes as
  // gone, not just step over them.
  EXPECT_EQ(reader.Pending(), 0u);
  EXPECT_EQ(got.payload.size(), 0xacu);
}

TEST(RtspHeaders, SessionAndTransportOfSetupsAnswer) {
  // Without a timeout parameter the result is 60 seconds. Spaces around the parts and the case of
  // "Timeout" do not matter, while a missing id, a timeout that is not a number and a timeout of 0
  // are refused.
  struct SessionCase {
    const char* value;
    bool ok;
    const char* id;
    int timeout;
  } const sessions[] = {
      {"12345678", true, "12345678", 60},        {"ABCD;timeout=2", true, "ABCD", 2},
      {" x-1 ; Timeout = 30 ", true, "x-1", 30}, {";timeout=5", false, "", 0},
      {"a;timeout=soon", false, "", 0},          {"a;timeout=0", false, "", 0},
  };
  for (const SessionCase& c : sessions) {
    SCOPED_TRACE(c.value);
    talk::SessionHeader session;
    std::string why;
    ASSERT_EQ(talk::ParseSessionHeader(c.value, &session, &why), c.ok) << why;
    // For a refused value only the refusal counts, so the id and timeout in those rows are
    // placeholders that are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(session.id, c.id);
    EXPECT_EQ(session.timeoutS, c.timeout);
  }
  // -1 marks what the chosen transport does not have: ports for TCP, a channel for UDP. A lone
  // server_port=7000 gives RTCP the next port, 7001. Of two transports in one header the first is
  // taken. Channel 300 is refused because a frame's channel is one byte, and port 70000 because it
  // is above 65535.
  struct TransportCase {
    const char* value;
    bool ok;
    bool tcp;
    int channel;
    int rtp;
    int rtcp;
  } const transports[] = {
      {"RTP/AVP/TCP;unicast;interleaved=4-5", true, true, 4, -1, -1},
      {"RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971;ssrc=1", true, false, -1, 6970,
       6971},
      {"RTP/AVP;unicast;server_port=7000", true, false, -1, 7000, 7001},
      {"RTP/AVP/TCP;interleaved=2-3,RTP/AVP;server_port=1-2", true, true, 2, -1, -1},
      {"RTP/AVP/TCP;interleaved=300-301", false, false, 0, 0, 0},
      {"RTP/AVP;server_port=70000-70001", false, false, 0, 0, 0},
      {"RAW/RAW/UDP;unicast", false, false, 0, 0, 0},
  };
  for (const TransportCase& c : transports) {
    SCOPED_TRACE(c.value);
    talk::TransportAnswer answer;
    std::string why;
    // ASSERT rather than EXPECT: after a wrong verdict the fields of `answer` would say nothing
    // useful.
    ASSERT_EQ(talk::ParseTransportHeader(c.value, &answer, &why), c.ok) << why;
    if (!c.ok) continue;
    EXPECT_EQ(answer.tcp, c.tcp);
    EXPECT_EQ(answer.channel, c.channel);
    EXPECT_EQ(answer.serverRtpPort, c.rtp);
    EXPECT_EQ(answer.serverRtcpPort, c.rtcp);
  }
}

}  // namespace
