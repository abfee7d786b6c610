// SPDX-License-Identifier: MIT
#include "talk/AacConfig.h"

#include <cctype>
#include <cstdio>

namespace talk {

namespace {

// Decides whether a camera's AAC offer can be met and with which settings. ChooseAac checks the
// channel count, then reads the framing keys out of the fmtp text with FmtpValue, then builds the
// stream's own config with AacLcConfig and compares it with the one offered. Keys the camera
// leaves out are taken as agreeing. The choice is filled in only after the last check, so a
// refusal leaves it untouched and sets why.
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};
// The MPEG-4 audio object type of AAC-LC, placed in the top five bits of the config.
constexpr int kAacLowComplexity = 2;

std::string AacLower(std::string text) {
  // tolower is undefined for negative values other than EOF, so a char that may be signed goes
  // through unsigned char first.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string AacTrim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The RTP framing our payloader uses: a 13-bit size and 3-bit index per access unit.
struct Expected {
  const char* key;
  const char* value;
};
constexpr Expected kHbrFraming[] = {
    {"mode", "aac-hbr"}, {"sizelength", "13"}, {"indexlength", "3"}, {"indexdeltalength", "3"}};

}  // namespace

// From "streamtype=5; Mode=AAC-hbr" the key "mode" gives "AAC-hbr": blanks are trimmed and the
// value keeps its case. The first matching item wins, and a key with an empty value looks the same
// as an absent one.
std::string FmtpValue(const std::string& fmtp, const std::string& key) {
  const std::string wanted = AacLower(key);
  size_t start = 0;
  while (start <= fmtp.size()) {
    size_t end = fmtp.find(';', start);
    // The last item has no semicolon and ends with the text. That puts start one past the size,
    // which ends the loop.
    if (end == std::string::npos) end = fmtp.size();
    const std::string item = fmtp.substr(start, end - start);
    const size_t equals = item.find('=');
    if (equals != std::string::npos && AacLower(AacTrim(item.substr(0, equals))) == wanted) {
      return AacTrim(item.substr(equals + 1));
    }
    start = end + 1;
  }
  return {};
}

// The 16 bits are five of object type, four of rate index, four of channels and three zeros. For
// 48000 Hz stereo the index is 3: 0x1000 | 0x180 | 0x10 gives "1190".
std::string AacLcConfig(int rate, int channels) {
  int index = -1;
  // The position in kAacRates is the standard's rate index, so the table's order must not change.
  for (int i = 0; i < int(std::size(kAacRates)); ++i) {
    if (kAacRates[i] == rate) index = i;
  }
  if (index < 0 || channels < 1 || channels > 7) return {};
  const unsigned bits =
      (unsigned(kAacLowComplexity) << 11) | (unsigned(index) << 7) | (unsigned(channels) << 3);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x", bits);
  return hex;
}

bool ChooseAac(const TalkFormat& format, AacChoice* choice, std::string* why) {
  if (format.channels < 1 || format.channels > 2) {
    *why = "the camera's AAC track has " + std::to_string(format.channels) +
           " channels; the encoder makes 1 or 2";
    return false;
  }
  // Values are compared as lower-cased text, not as numbers. The message quotes the camera's own
  // spelling.
  for (const Expected& expected : kHbrFraming) {
    const std::string value = AacLower(FmtpValue(format.fmtp, expected.key));
    if (!value.empty() && value != expected.value) {
      *why = std::string("the camera's AAC track asks for ") + expected.key + "=" +
             FmtpValue(format.fmtp, expected.key) + "; the encoder sends " + expected.key + "=" +
             (expected.key == std::string("mode") ? "AAC-hbr" : expected.value);
      return false;
    }
  }
  const std::string made = AacLcConfig(format.rate, format.channels);
  // The channels were checked above, so an empty config here can only mean an unlisted rate.
  if (made.empty()) {
    *why = "the camera's AAC track runs at " + std::to_string(format.rate) +
           " Hz, which AAC has no rate index for";
    return false;
  }
  const std::string offered = AacLower(FmtpValue(format.fmtp, "config"));
  // The whole hex text must match, so a config with further bytes after the first two is refused
  // even when those two agree.
  if (!offered.empty() && offered != made) {
    *why = "the camera's AAC config " + FmtpValue(format.fmtp, "config") +
           " cannot be matched (the encoder makes AAC-LC config " + made + " at " +
           std::to_string(format.rate) + " Hz)";
    return false;
  }
  choice->rate = format.rate;
  choice->channels = format.channels;
  choice->config = made;
  return true;
}

}  // namespace talk
