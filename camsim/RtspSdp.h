// SPDX-License-Identifier: MIT
#pragma once
// What a stream camera's description offers: a video track it would send, and, when the
// client asks for the back-channel, a sendonly audio track it plays what it is sent on.
#include <string>

namespace camsim {

enum class TalkCodec { kPcmu, kPcma, kAac };

struct TalkCodecInfo {
  TalkCodec codec;
  const char* flag;  // --rtsp-codec's word
  int payloadType;
  int rate;
  const char* rtpmap;
  const char* fmtp;  // empty: none
};

const TalkCodecInfo& InfoOf(TalkCodec codec);
// The codec a --rtsp-codec word names; false for an unknown word.
bool TalkCodecFromFlag(const std::string& word, TalkCodec* codec);

// The two tracks' control names, relative to the description's base (Content-Base).
inline constexpr const char* kVideoControl = "track1";
inline constexpr const char* kTalkControl = "track2";

// The SDP body for DESCRIBE; host is the address the camera serves on.
std::string DescribeSdp(const std::string& host, bool withTalk, TalkCodec codec);

}  // namespace camsim
