// SPDX-License-Identifier: MIT
#pragma once
// A camera's session description as far as talking to it needs: its media sections, the
// talk track (the audio section marked a=sendonly: the first when there are several), the
// formats it takes, and where each section's SETUP goes.
#include <string>
#include <vector>

#include "talk/TalkFormat.h"

namespace talk {

inline constexpr size_t kMaxSdpMedia = 32;
inline constexpr size_t kMaxSdpFormats = 32;  // in one section

struct SdpFormat {
  int payloadType = -1;
  std::string encoding;  // upper case, as in a=rtpmap or the static table; empty: not known
  int rate = 0;          // 0: not known
  int channels = 1;
  std::string fmtp;
};

struct SdpMedia {
  std::string type;  // "audio", "video", ...
  std::string
      direction;  // "sendonly", "recvonly", "sendrecv", "inactive" (the session's when unsaid)
  std::string control;  // a=control as written; empty when none
  std::vector<SdpFormat> formats;
};

struct SdpOffer {
  std::string control;  // the session's a=control
  std::vector<SdpMedia> media;
};

// False with why ("answer refused: ..." is added by the caller).
bool ParseSdp(const std::string& text, SdpOffer* out, std::string* why);
// The index of the talk track, or -1 when the description offers none.
int TalkTrack(const SdpOffer& offer);
// The encoding to send among the track's formats: G.711 (mu-law or A-law, as offered first),
// else AAC. False with why when none is usable (a dynamic payload type without a rate, say).
bool ChooseTalkFormat(const SdpMedia& track, TalkFormat* out, std::string* why);

// The URL a description's controls are relative to: Content-Base, else Content-Location,
// else the URL the description was asked of.
std::string ControlBase(const std::string& contentBase, const std::string& contentLocation,
                        const std::string& requestUrl);
// A control attribute made absolute: an absolute URL as it is, '*' or nothing as the base
// itself, a path from the base's authority, anything else appended after a '/'.
std::string ResolveControl(const std::string& base, const std::string& control);
// Where the track's SETUP goes, with the session's control between the base and the track's.
std::string TrackControlUrl(const SdpOffer& offer, int track, const std::string& base);

}  // namespace talk
