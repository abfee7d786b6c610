// SPDX-License-Identifier: MIT
// A camera's description: which section is the talk track, which of its formats is sent, and
// where its SETUP goes.
#include <gtest/gtest.h>

#include <string>

#include "talk/SdpOffer.h"

namespace {

// Runs SDP texts through the parser and checks the decisions built on the result: the talk track,
// the format chosen for it and the URL its SETUP uses. The first two tests go through ParseSdp,
// one with texts it must accept and one with texts it must refuse. The third fills an SdpOffer by
// hand, so that URL resolution is tested apart from parsing. kHead is the session part the media
// sections are appended to; it ends in CRLF so that an m= line can follow directly.
constexpr const char* kHead = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=cam\r\nt=0 0\r\n";

std::string Sdp(const std::string& media) { return kHead + media; }

std::string Repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Every section is a complete sendonly PCMU track, so the count alone decides the result: 32
// sections must parse, 300 must be refused.
std::string ManyTracks(int n) { return Sdp(Repeated("m=audio 0 RTP/AVP 0\r\na=sendonly\r\n", n)); }

TEST(SdpOffer, FindsTheTalkTrackAndChoosesItsFormat) {
  struct Case {
    const char* name;
    std::string sdp;
    int track;           // expected index; -1: none
    bool usable;         // a format is chosen
    const char* format;  // TalkFormat::Name(), or the refusal's words
    int payloadType;
  } const cases[] = {
      {"camera microphone, then talk track",
       Sdp("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=recvonly\r\n"
           "m=audio 0 RTP/AVP 0\r\na=recvonly\r\nm=audio 0 RTP/AVP 8 0\r\na=sendonly\r\n"),
       2, true, "PCMA/8000", 8},
      {"first of two talk tracks",
       Sdp("m=audio 0 RTP/AVP 0\r\na=sendonly\r\nm=audio 0 RTP/AVP 8\r\na=sendonly\r\n"), 0, true,
       "PCMU/8000", 0},
      {"G.711 preferred over AAC offered first",
       Sdp("m=audio 0 RTP/AVP 97 98\r\na=rtpmap:97 MPEG4-GENERIC/16000/1\r\n"
           "a=rtpmap:98 pcmu/8000\r\na=sendonly\r\n"),
       0, true, "PCMU/8000", 98},
      {"AAC with its fmtp",
       Sdp("m=audio 0 RTP/AVP 96\r\na=rtpmap:96 mpeg4-generic/16000/2\r\n"
           "a=fmtp:96 streamtype=5; profile-level-id=15; mode=AAC-hbr; config=1410\r\n"
           "a=sendonly\r\n"),
       0, true, "MPEG4-GENERIC/16000/2", 96},
      {"session-level sendonly", std::string(kHead) + "a=sendonly\r\nm=audio 0 RTP/AVP 8\r\n", 0,
       true, "PCMA/8000", 8},
      {"no talk track", Sdp("m=audio 0 RTP/AVP 0\r\na=recvonly\r\nm=video 0 RTP/AVP 26\r\n"), -1,
       false, "", 0},
      {"sendonly video is not a talk track", Sdp("m=video 0 RTP/AVP 26\r\na=sendonly\r\n"), -1,
       false, "", 0},
      {"dynamic type without a rate", Sdp("m=audio 0 RTP/AVP 97\r\na=sendonly\r\n"), 0, false,
       "payload type 97 has no rate", 0},
      {"an encoding not sent",
       Sdp("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 opus/48000/2\r\na=sendonly\r\n"), 0, false,
       "no encoding this program sends (OPUS/48000)", 0},
      {"stereo G.711 is not sent",
       Sdp("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 PCMA/8000/2\r\na=sendonly\r\n"), 0, false,
       "no encoding this program sends (PCMA/8000)", 0},
      {"32 tracks are fine", ManyTracks(32), 0, true, "PCMU/8000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talk::SdpOffer offer;
    std::string why;
    // ASSERT leaves the whole test, not just this row, so no row after a failed parse is run.
    ASSERT_TRUE(talk::ParseSdp(c.sdp, &offer, &why)) << why;
    const int track = talk::TalkTrack(offer);
    ASSERT_EQ(track, c.track);
    // The expected -1 ends the row here: it must not become an index into media, and there is no
    // format to compare.
    if (track < 0) continue;
    talk::TalkFormat format;
    const bool chosen =
        talk::ChooseTalkFormat(offer.media[static_cast<size_t>(track)], &format, &why);
    // An unusable track still parses and is still found; the refusal comes from the format choice.
    // Payload type 97 without an rtpmap, for example, passes ParseSdp and fails only here.
    if (!c.usable) {
      EXPECT_FALSE(chosen);
      EXPECT_NE(why.find(c.format), std::string::npos) << why;
      continue;
    }
    ASSERT_TRUE(chosen) << why;
    EXPECT_EQ(format.Name(), c.format);
    EXPECT_EQ(format.payloadType, c.payloadType);
  }
}

// These texts must fail in ParseSdp itself, before a track is looked for. Each reason is matched
// as a part of the message, so `why` has to be filled on every refusal. The last row lists 40
// formats against a limit of 32.
TEST(SdpOffer, RefusesHostileDescriptions) {
  struct Case {
    const char* name;
    std::string sdp;
    const char* why;
  } const cases[] = {
      {"hundreds of tracks", ManyTracks(300), "more than 32 media sections"},
      {"rate out of range", Sdp("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 PCMU/9999999\r\n"),
       "rate or channel count out of range"},
      {"rate missing", Sdp("m=audio 0 RTP/AVP 97\r\na=rtpmap:97 PCMU\r\n"), "ENCODING/RATE"},
      {"not a description", "<html>", "not X=VALUE"},
      {"version not first", "s=x\r\nv=0\r\n", "does not start with v=0"},
      {"empty", "", "empty description"},
      {"media line without formats", Sdp("m=audio 0 RTP/AVP\r\n"), "without formats"},
      {"too many formats", Sdp("m=audio 0 RTP/AVP" + Repeated(" 0", 40) + "\r\n"),
       "more than 32 formats"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talk::SdpOffer offer;
    std::string why;
    EXPECT_FALSE(talk::ParseSdp(c.sdp, &offer, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// The rows fix the order of the bases: Content-Base, then Content-Location, then the request URL,
// which also stands in for a base that is not a URL. A session control other than "*" then shifts
// that base, and the track control is resolved last.
TEST(SdpOffer, ControlResolvedAgainstTheBaseHeaders) {
  struct Case {
    const char* contentBase;
    const char* contentLocation;
    const char* sessionControl;
    const char* trackControl;
    const char* setupUrl;
  } const cases[] = {
      {"rtsp://cam/talk/", "", "*", "trackID=2", "rtsp://cam/talk/trackID=2"},
      {"", "rtsp://cam/loc", "", "trackID=2", "rtsp://cam/loc/trackID=2"},
      {"", "", "", "track2", "rtsp://cam:8554/req/track2"},
      {"rtsp://cam/talk/", "", "", "rtsp://other:9/abs", "rtsp://other:9/abs"},
      {"rtsp://cam/talk/", "", "", "*", "rtsp://cam/talk/"},
      {"rtsp://cam/talk/", "", "", "/root/t", "rtsp://cam/root/t"},
      {"rtsp://cam/talk/", "", "rtsp://cam/agg", "t1", "rtsp://cam/agg/t1"},
      {"rtsp://cam/talk/", "", "sess/", "t1", "rtsp://cam/talk/sess/t1"},
      {"not-a-url", "", "", "t1", "rtsp://cam:8554/req/t1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contentBase) + " | " + c.trackControl);
    talk::SdpOffer offer;
    offer.control = c.sessionControl;
    offer.media.push_back({"audio", "sendonly", c.trackControl, {}});
    const std::string base =
        talk::ControlBase(c.contentBase, c.contentLocation, "rtsp://cam:8554/req");
    EXPECT_EQ(talk::TrackControlUrl(offer, 0, base), c.setupUrl);
  }
}

}  // namespace
