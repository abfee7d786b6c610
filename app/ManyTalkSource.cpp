// SPDX-License-Identifier: MIT
#include "app/ManyTalkSource.h"

#include "talk/MicSource.h"

// Returns a maker that opens the microphone only when called, giving null and the reason on
// failure.
ManyTalk::SourceMaker MicSourceMaker() {
  return [](std::string* why) -> std::unique_ptr<talk::PcmSource> {
    auto mic = std::make_unique<talk::MicSource>();
    if (!mic->Open()) {
      *why = mic->Error();
      return nullptr;
    }
    return mic;
  };
}
