// SPDX-License-Identifier: MIT
// A camera's session description, as the body of DESCRIBE's answer: read within its limits,
// its talk track found, a format chosen with a rate or refused with why, and the SETUP URL
// made from the description's controls.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "talk/SdpOffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  talk::SdpOffer offer;
  std::string why;
  if (!talk::ParseSdp(text, &offer, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (offer.media.size() > talk::kMaxSdpMedia) std::abort();
  const int track = talk::TalkTrack(offer);
  if (track < -1 || track >= static_cast<int>(offer.media.size())) std::abort();
  if (track < 0) return 0;
  const talk::SdpMedia& media = offer.media[static_cast<size_t>(track)];
  if (media.formats.size() > talk::kMaxSdpFormats) std::abort();
  talk::TalkFormat format;
  if (talk::ChooseTalkFormat(media, &format, &why)) {
    if (format.rate <= 0 || format.channels <= 0 || format.payloadType < 0 ||
        format.payloadType > 127 || format.Name().empty()) {
      std::abort();
    }
  } else if (why.empty()) {
    std::abort();
  }
  const std::string base = talk::ControlBase("", "", "rtsp://127.0.0.1:554/talk");
  const std::string url = talk::TrackControlUrl(offer, track, base);
  if (url.empty()) std::abort();
  return 0;
}
