// SPDX-License-Identifier: MIT
#include "camsim/RtspSdp.h"

namespace camsim {
namespace {

// AAC-LC, 16 kHz (sampling index 8), one channel: AudioSpecificConfig 00010 1000 0001 000.
constexpr TalkCodecInfo kCodecs[] = {
    {TalkCodec::kPcmu, "pcmu", 0, 8000, "PCMU/8000", ""},
    {TalkCodec::kPcma, "pcma", 8, 8000, "PCMA/8000", ""},
    {TalkCodec::kAac, "aac", 97, 16000, "MPEG4-GENERIC/16000/1",
     "streamtype=5;profile-level-id=15;mode=AAC-hbr;config=1408;sizelength=13;indexlength=3;"
     "indexdeltalength=3"},
};

}  // namespace

// A codec without a row gets the first one, PCMU, so there is always a row to refer to. The rows
// are static, so the reference may be kept.
const TalkCodecInfo& InfoOf(TalkCodec codec) {
  for (const TalkCodecInfo& info : kCodecs)
    if (info.codec == codec) return info;
  return kCodecs[0];
}

// The word must match exactly, case included; *codec is left alone when none does.
bool TalkCodecFromFlag(const std::string& word, TalkCodec* codec) {
  for (const TalkCodecInfo& info : kCodecs)
    if (word == info.flag) {
      *codec = info.codec;
      return true;
    }
  return false;
}

// The audio section has to follow the whole video section, because attributes belong to the m=
// line above them.
std::string DescribeSdp(const std::string& host, bool withTalk, TalkCodec codec) {
  std::string sdp =
      "v=0\r\n"
      "o=- 1 1 IN IP4 " +
      host +
      "\r\n"
      "s=Sonvelle simulated stream camera\r\n"
      "c=IN IP4 " +
      host +
      "\r\n"
      "t=0 0\r\n"
      "a=control:*\r\n"
      "m=video 0 RTP/AVP 96\r\n"
      "a=rtpmap:96 H264/90000\r\n"
      "a=fmtp:96 packetization-mode=1\r\n"
      "a=control:" +
      std::string(kVideoControl) +
      "\r\n"
      "a=recvonly\r\n";
  if (!withTalk) return sdp;
  const TalkCodecInfo& info = InfoOf(codec);
  const std::string pt = std::to_string(info.payloadType);
  // For kPcma this gives "m=audio 0 RTP/AVP 8" and "a=rtpmap:8 PCMA/8000"; the number must be the
  // same in both lines and in fmtp.
  sdp += "m=audio 0 RTP/AVP " + pt + "\r\n" + "a=rtpmap:" + pt + " " + info.rtpmap + "\r\n";
  // PCMU and PCMA have no format parameters, so their line is left out.
  if (*info.fmtp != '\0') sdp += "a=fmtp:" + pt + " " + info.fmtp + "\r\n";
  sdp += "a=control:" + std::string(kTalkControl) + "\r\na=sendonly\r\n";
  return sdp;
}

}  // namespace camsim
