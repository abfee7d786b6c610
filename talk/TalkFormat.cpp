// SPDX-License-Identifier: MIT
#include "talk/TalkFormat.h"

namespace talk {

// Joins the encoding name, the clock rate and, unless it is 1, the channel count: Aac at 16000
// with 2 channels gives "MPEG4-GENERIC/16000/2".
std::string TalkFormat::Name() const {
  const char* name = codec == Codec::Pcma   ? "PCMA"
                     : codec == Codec::Pcmu ? "PCMU"
                                            : "MPEG4-GENERIC";
  std::string text = std::string(name) + "/" + std::to_string(rate);
  if (channels != 1) text += "/" + std::to_string(channels);
  return text;
}

}  // namespace talk
