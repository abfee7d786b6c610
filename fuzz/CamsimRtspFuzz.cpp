// SPDX-License-Identifier: MIT
// What a client sends to a simulated stream camera: the requests read one after another from
// the front of the bytes, each SETUP's Transport header, and the talk track's RTP and AAC
// payloads as the camera stores them. Nothing may read past what arrived.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "camsim/RtspMessage.h"
#include "camsim/TalkTrackDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view rest = bytes;
  for (int requests = 0; requests < 64 && !rest.empty(); ++requests) {
    camsim::RtspRequest request;
    size_t consumed = 0;
    int status = 0;
    std::string why;
    const camsim::RtspParse parsed =
        camsim::ParseRtspRequest(rest, &request, &consumed, &status, &why);
    if (parsed != camsim::RtspParse::kDone) break;
    if (consumed == 0 || consumed > rest.size()) __builtin_trap();
    camsim::RtspTransport transport;
    (void)camsim::ParseRtspTransport(request.Header("Transport"), &transport);
    rest.remove_prefix(consumed);
  }
  camsim::RtpHeader header;
  if (camsim::ParseRtpHeader(data, size, &header)) {
    if (header.payloadOffset + header.payloadSize > size) __builtin_trap();
    std::string adts;
    (void)camsim::AacPayloadToAdts(data + header.payloadOffset, header.payloadSize, 8, 1, &adts);
  }
  return 0;
}
