// SPDX-License-Identifier: MIT
#pragma once
// What a camera's description offers on its talk track: the encoding the camera takes, its
// payload type, clock rate and channels, and (for AAC) the format parameters to match.
#include <string>

namespace talk {

enum class Codec { Pcma, Pcmu, Aac };

struct TalkFormat {
  Codec codec = Codec::Pcmu;
  int payloadType = 0;
  int rate = 8000;  // the RTP clock rate, which for these encodings is the sample rate
  int channels = 1;
  std::string fmtp;  // the a=fmtp parameters as offered (AAC: config, sizelength, ...)
  // "PCMA/8000", "MPEG4-GENERIC/16000/2": for reports.
  std::string Name() const;
  // Two cameras whose formats agree here take the same encoded packets (only the payload
  // type, sequence numbers, timestamps and source differ per camera).
  bool SameEncoding(const TalkFormat& other) const {
    return codec == other.codec && rate == other.rate && channels == other.channels &&
           (codec != Codec::Aac || fmtp == other.fmtp);
  }
};

}  // namespace talk
