// SPDX-License-Identifier: MIT
// A camera's discovery reply and a finder's probe, as any host on the segment may forge them.
#include <cstdlib>

#include "finder/DiscoveryWire.h"

namespace {

bool SameReply(const pelq::Reply& a, const pelq::Reply& b) {
  return a.nonce == b.nonce && a.httpPort == b.httpPort && std::equal(a.mac, a.mac + 6, b.mac) &&
         a.name == b.name && a.vendor == b.vendor && a.model == b.model && a.firmware == b.firmware;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t nonce = 0;
  (void)pelq::DecodeProbe(data, size, &nonce);

  pelq::Reply reply;
  if (pelq::DecodeReply(data, size, &reply) != pelq::WireError::kNone) return 0;
  // Whatever was accepted must encode again and read back the same.
  std::vector<uint8_t> again;
  if (pelq::EncodeReply(reply, &again) != pelq::WireError::kNone) std::abort();
  pelq::Reply twice;
  if (pelq::DecodeReply(again.data(), again.size(), &twice) != pelq::WireError::kNone) std::abort();
  if (!SameReply(reply, twice)) std::abort();
  return 0;
}
