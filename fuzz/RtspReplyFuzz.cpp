// SPDX-License-Identifier: MIT
// What a camera sends on an RTSP connection, fed to the reader in pieces whose size the
// first byte chooses: answers, its own requests and interleaved frames must come out within
// the limits, or one error that stays; the headers a session lives by are read from each.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "talk/RtspReader.h"
#include "talk/RtspTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  talk::RtspReader reader;
  talk::RtspMessage message;
  talk::InterleavedFrame frame;
  bool failed = false;
  for (size_t at = 0; at < length; at += piece) {
    reader.Feed(bytes + at, std::min(piece, length - at));
    for (int items = 0; items < 100000; ++items) {
      const talk::RtspReader::Item item = reader.Next(&message, &frame);
      if (item == talk::RtspReader::Item::None) break;
      if (item == talk::RtspReader::Item::Error) {
        if (reader.Error().rfind("answer refused: ", 0) != 0) std::abort();
        // The stream cannot be read on after a refusal.
        if (reader.Next(&message, &frame) != talk::RtspReader::Item::Error) std::abort();
        failed = true;
        break;
      }
      if (item == talk::RtspReader::Item::Frame) {
        if (frame.payload.size() > 0xffff) std::abort();
        continue;
      }
      if (message.body.size() > talk::kMaxRtspBodyBytes) std::abort();
      if (message.headers.size() > talk::kMaxRtspHeaderLines) std::abort();
      if (message.method.empty() == (message.status == 0)) std::abort();
      talk::SessionHeader session;
      talk::TransportAnswer transport;
      std::string why;
      if (const std::string* value = message.Header("Session")) {
        if (talk::ParseSessionHeader(*value, &session, &why)) {
          if (session.id.empty() || session.timeoutS <= 0) std::abort();
        } else if (why.empty()) {
          std::abort();
        }
      }
      if (const std::string* value = message.Header("Transport")) {
        if (talk::ParseTransportHeader(*value, &transport, &why)) {
          if (transport.channel > 255 || transport.serverRtpPort > 65535) std::abort();
        }
      }
      if (talk::ShownText(message.reason).size() > 64) std::abort();
    }
    if (failed) break;
  }
  if (!failed && reader.Pending() > talk::kMaxRtspHeadBytes + talk::kMaxRtspBodyBytes + 0x10004) {
    std::abort();
  }
  return 0;
}
