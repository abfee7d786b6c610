// SPDX-License-Identifier: MIT
#pragma once
// The discovery datagrams shared by the finder and the simulated camera: a probe
// from the finder and one unicast reply per camera. Layout in docs/discovery.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelq {

constexpr uint16_t kDefaultDiscoveryPort = 41174;
constexpr uint8_t kMagic[4] = {'S', 'V', 'D', 'P'};
constexpr uint8_t kWireVersion = 1;
constexpr uint8_t kKindProbe = 1;
constexpr uint8_t kKindReply = 2;
constexpr size_t kHeaderSize = 12;      // magic, version, kind, reserved, nonce
constexpr size_t kReplyFixedSize = 20;  // header, HTTP port, MAC
constexpr size_t kMaxDatagram = 1024;   // anything longer is dropped unread

enum FieldType : uint8_t {
  kFieldName = 1,
  kFieldVendor = 2,
  kFieldModel = 3,
  kFieldFirmware = 4,
};

// Longest text of each field: its room in the camera record less the NUL.
size_t MaxFieldLength(uint8_t type);

struct Reply {
  uint32_t nonce = 0;
  uint16_t httpPort = 0;
  uint8_t mac[6] = {};
  std::string name;
  std::string vendor;
  std::string model;
  std::string firmware;
};

enum class WireError {
  kNone,
  kShort,
  kTooLong,
  kMagic,
  kVersion,
  kKind,
  kPort,
  kFieldCut,
  kFieldTooLong,
  kEmbeddedNul,
  kDuplicateField,
};

const char* WireErrorText(WireError error);

std::vector<uint8_t> EncodeProbe(uint32_t nonce);
// A probe of our version; longer probes are accepted, their extra bytes ignored.
WireError DecodeProbe(const uint8_t* data, size_t size, uint32_t* nonce);

// Fails with kFieldTooLong when a text does not fit its room.
WireError EncodeReply(const Reply& reply, std::vector<uint8_t>* out);
WireError DecodeReply(const uint8_t* data, size_t size, Reply* out);

}  // namespace pelq
