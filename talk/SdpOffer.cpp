// SPDX-License-Identifier: MIT
#include "talk/SdpOffer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace talk {

namespace {

constexpr size_t kMaxSdpBytes = 64 * 1024;
constexpr int kMaxRate = 192000;
constexpr int kMaxChannels = 8;

bool ReadInt(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 7) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  const int value = std::atoi(text.c_str());
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsDirection(const std::string& value) {
  return value == "sendonly" || value == "recvonly" || value == "sendrecv" || value == "inactive";
}

SdpFormat* FormatOf(SdpMedia* media, int payloadType) {
  for (SdpFormat& format : media->formats) {
    if (format.payloadType == payloadType) return &format;
  }
  return nullptr;
}

// "PT ENCODING/RATE[/CHANNELS]" of a=rtpmap.
bool ReadRtpmap(const std::string& value, SdpMedia* media, std::string* why) {
  const size_t space = value.find(' ');
  int payloadType = -1;
  if (space == std::string::npos || !ReadInt(value.substr(0, space), 0, 127, &payloadType)) {
    *why = "an a=rtpmap without a payload type";
    return false;
  }
  SdpFormat* format = FormatOf(media, payloadType);
  if (format == nullptr) return true;  // a map for a format the section does not offer
  const std::string map = value.substr(space + 1);
  const size_t slash = map.find('/');
  if (slash == std::string::npos || slash == 0) {
    *why = "an a=rtpmap without ENCODING/RATE";
    return false;
  }
  const size_t second = map.find('/', slash + 1);
  const std::string rate =
      map.substr(slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1);
  int channels = 1;
  if (!ReadInt(rate, 1, kMaxRate, &format->rate) ||
      (second != std::string::npos &&
       !ReadInt(map.substr(second + 1), 1, kMaxChannels, &channels))) {
    *why = "an a=rtpmap with a rate or channel count out of range";
    return false;
  }
  format->encoding = Upper(map.substr(0, slash));
  format->channels = channels;
  return true;
}

bool ReadMediaLine(const std::string& value, SdpMedia* media, std::string* why) {
  // "audio PORT PROTO FMT ..."
  std::vector<std::string> words;
  for (size_t at = 0; at < value.size();) {
    const size_t end = std::min(value.find(' ', at), value.size());
    if (end > at) words.push_back(value.substr(at, end - at));
    at = end + 1;
    if (words.size() > kMaxSdpFormats + 3) {
      *why = "a media section of more than " + std::to_string(kMaxSdpFormats) + " formats";
      return false;
    }
  }
  if (words.size() < 4) {
    *why = "an m= line without formats";
    return false;
  }
  media->type = words[0];
  for (size_t i = 3; i < words.size(); ++i) {
    SdpFormat format;
    // Non-RTP protocols list names rather than numbers; such a section is kept, unusable.
    if (!ReadInt(words[i], 0, 127, &format.payloadType)) continue;
    if (format.payloadType == 0) format = {0, "PCMU", 8000, 1, ""};
    if (format.payloadType == 8) format = {8, "PCMA", 8000, 1, ""};
    media->formats.push_back(format);
  }
  return true;
}

std::string Authority(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const size_t path = url.find('/', scheme + 3);
  return url.substr(0, path);
}

bool IsAbsoluteUrl(const std::string& text) {
  return strncasecmp(text.c_str(), "rtsp://", 7) == 0 ||
         strncasecmp(text.c_str(), "rtsps://", 8) == 0 ||
         strncasecmp(text.c_str(), "rtspu://", 8) == 0;
}

}  // namespace

bool ParseSdp(const std::string& text, SdpOffer* out, std::string* why) {
  if (text.size() > kMaxSdpBytes) {
    *why = "a description longer than 64 KiB";
    return false;
  }
  SdpOffer offer;
  std::string sessionDirection = "sendrecv";
  bool sawVersion = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != '=') {
      *why = "a description line that is not X=VALUE";
      return false;
    }
    const char kind = line[0];
    const std::string value = line.substr(2);
    if (!sawVersion) {
      if (kind != 'v' || value != "0") {
        *why = "a description that does not start with v=0";
        return false;
      }
      sawVersion = true;
      continue;
    }
    if (kind == 'm') {
      if (offer.media.size() == kMaxSdpMedia) {
        *why = "a description of more than " + std::to_string(kMaxSdpMedia) + " media sections";
        return false;
      }
      SdpMedia media;
      media.direction = sessionDirection;
      if (!ReadMediaLine(value, &media, why)) return false;
      offer.media.push_back(std::move(media));
      continue;
    }
    if (kind != 'a') continue;
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
    SdpMedia* media = offer.media.empty() ? nullptr : &offer.media.back();
    if (IsDirection(name)) {
      (media != nullptr ? media->direction : sessionDirection) = name;
    } else if (name == "control") {
      (media != nullptr ? media->control : offer.control) = rest;
    } else if (media != nullptr && name == "rtpmap") {
      if (!ReadRtpmap(rest, media, why)) return false;
    } else if (media != nullptr && name == "fmtp") {
      const size_t space = rest.find(' ');
      int payloadType = -1;
      if (space != std::string::npos && ReadInt(rest.substr(0, space), 0, 127, &payloadType)) {
        if (SdpFormat* format = FormatOf(media, payloadType)) format->fmtp = rest.substr(space + 1);
      }
    }
  }
  if (!sawVersion) {
    *why = "an empty description";
    return false;
  }
  *out = std::move(offer);
  return true;
}

int TalkTrack(const SdpOffer& offer) {
  for (size_t i = 0; i < offer.media.size(); ++i) {
    if (offer.media[i].type == "audio" && offer.media[i].direction == "sendonly") {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool ChooseTalkFormat(const SdpMedia& track, TalkFormat* out, std::string* why) {
  const SdpFormat* chosen = nullptr;
  for (const char* wanted : {"G711", "MPEG4-GENERIC"}) {
    for (const SdpFormat& format : track.formats) {
      const bool g711 = format.encoding == "PCMU" || format.encoding == "PCMA";
      const bool match = std::string(wanted) == "G711" ? g711 : format.encoding == wanted;
      if (match && format.rate > 0 && (format.channels == 1 || !g711)) {
        chosen = &format;
        break;
      }
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) {
    for (const SdpFormat& format : track.formats) {
      if (format.rate == 0) {
        *why = "the talk track's payload type " + std::to_string(format.payloadType) +
               " has no rate (no a=rtpmap)";
        return false;
      }
    }
    std::string offered;
    for (const SdpFormat& format : track.formats) {
      offered +=
          (offered.empty() ? "" : ", ") + format.encoding + "/" + std::to_string(format.rate);
    }
    *why = "the talk track offers no encoding this program sends (" +
           (offered.empty() ? std::string("none") : offered) + ")";
    return false;
  }
  TalkFormat format;
  format.codec = chosen->encoding == "PCMU"   ? Codec::Pcmu
                 : chosen->encoding == "PCMA" ? Codec::Pcma
                                              : Codec::Aac;
  format.payloadType = chosen->payloadType;
  format.rate = chosen->rate;
  format.channels = chosen->channels;
  format.fmtp = chosen->fmtp;
  *out = format;
  return true;
}

std::string ControlBase(const std::string& contentBase, const std::string& contentLocation,
                        const std::string& requestUrl) {
  if (IsAbsoluteUrl(contentBase)) return contentBase;
  if (IsAbsoluteUrl(contentLocation)) return contentLocation;
  return requestUrl;
}

std::string ResolveControl(const std::string& base, const std::string& control) {
  if (control.empty() || control == "*") return base;
  if (IsAbsoluteUrl(control)) return control;
  if (control.front() == '/') return Authority(base) + control;
  if (!base.empty() && base.back() == '/') return base + control;
  return base + "/" + control;
}

std::string TrackControlUrl(const SdpOffer& offer, int track, const std::string& base) {
  const std::string session = ResolveControl(base, offer.control);
  if (track < 0 || static_cast<size_t>(track) >= offer.media.size()) return session;
  return ResolveControl(session, offer.media[static_cast<size_t>(track)].control);
}

}  // namespace talk
