// SPDX-License-Identifier: MIT
#pragma once
// A camera that takes AAC says in its description exactly which stream it decodes. Our
// encoder makes AAC-LC in the high-bit-rate RTP mode; these checks pick its rate and
// channels from the offer, or say why the offer cannot be met.
#include <string>

#include "talk/TalkFormat.h"

namespace talk {

struct AacChoice {
  int rate = 0;
  int channels = 0;
  std::string config;  // the AudioSpecificConfig as hex, as the payloader will announce it
};

// The value of one key of an a=fmtp parameter list ("" when absent); keys in any case.
std::string FmtpValue(const std::string& fmtp, const std::string& key);

// The hex AudioSpecificConfig of AAC-LC at this rate and channel count; "" for a rate AAC
// has no index for.
std::string AacLcConfig(int rate, int channels);

// False with why when the offered parameters are not what AAC-LC in AAC-hbr mode makes.
bool ChooseAac(const TalkFormat& format, AacChoice* choice, std::string* why);

}  // namespace talk
