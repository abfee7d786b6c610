// SPDX-License-Identifier: MIT
// A camera's AAC format parameters, as hostile as it likes: met exactly or refused with the
// reason, and what is met is a rate and channel count the encoder takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "talk/AacConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  talk::TalkFormat format;
  format.codec = talk::Codec::Aac;
  format.rate = int(data[0]) * 400;
  format.channels = data[1] % 4;
  format.fmtp.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  talk::AacChoice choice;
  std::string why;
  if (talk::ChooseAac(format, &choice, &why)) {
    if (!why.empty() || choice.config.size() != 4) std::abort();
    if (choice.channels < 1 || choice.channels > 2 || choice.rate != format.rate) std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  (void)talk::FmtpValue(format.fmtp, "config");
  return 0;
}
