// SPDX-License-Identifier: MIT
#include "finder/DiscoveryWire.h"

#include <cstring>

#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"

namespace pelq {
namespace {

// Builds and reads the two discovery datagrams. A probe is a bare 12-byte header; a reply adds the
// HTTP port and MAC, then texts stored as type, length and bytes. Encoding appends to a vector
// from the header on, and both decoders begin with the same header check. Text limits come from
// the rooms of the camera record, so a decoded text fits there with its NUL. The nonce travels
// lowest byte first: 0x12345678 goes out as 78 56 34 12.
void PutHeader(std::vector<uint8_t>* out, uint8_t kind, uint32_t nonce) {
  out->insert(out->end(), kMagic, kMagic + 4);
  out->push_back(kWireVersion);
  out->push_back(kind);
  out->push_back(0);
  out->push_back(0);
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(nonce >> shift));
}

// The size test comes first because the later ones read up to data[11]; both minimums passed in
// are at least 12. The nonce is written only when every test passes.
WireError CheckHeader(const uint8_t* data, size_t size, size_t minimum, uint8_t kind,
                      uint32_t* nonce) {
  if (size < minimum) return WireError::kShort;
  if (size > kMaxDatagram) return WireError::kTooLong;
  if (std::memcmp(data, kMagic, 4) != 0) return WireError::kMagic;
  if (data[4] != kWireVersion) return WireError::kVersion;
  if (data[5] != kind) return WireError::kKind;
  *nonce = uint32_t{data[8]} | uint32_t{data[9]} << 8 | uint32_t{data[10]} << 16 |
           uint32_t{data[11]} << 24;
  return WireError::kNone;
}

std::string* FieldOf(Reply* reply, uint8_t type) {
  switch (type) {
    case kFieldName: return &reply->name;
    case kFieldVendor: return &reply->vendor;
    case kFieldModel: return &reply->model;
    case kFieldFirmware: return &reply->firmware;
    default: return nullptr;
  }
}

}  // namespace

// One less than the room leaves space for the NUL, so a name may have 63 bytes. Other types get
// 255, the most a one-byte length can state.
size_t MaxFieldLength(uint8_t type) {
  switch (type) {
    case kFieldName: return PELQ_ROOM_NAME - 1;
    case kFieldVendor: return PELQ_ROOM_VENDOR - 1;
    case kFieldModel: return PELQ_ROOM_MODEL - 1;
    case kFieldFirmware: return PELQ_ROOM_FIRMWARE - 1;
    default: return 255;
  }
}

const char* WireErrorText(WireError error) {
  switch (error) {
    case WireError::kNone: return "ok";
    case WireError::kShort: return "datagram too short";
    case WireError::kTooLong: return "datagram too long";
    case WireError::kMagic: return "not a discovery datagram";
    case WireError::kVersion: return "unknown protocol version";
    case WireError::kKind: return "unexpected datagram kind";
    case WireError::kPort: return "HTTP port 0";
    case WireError::kFieldCut: return "field runs past the end";
    case WireError::kFieldTooLong: return "text longer than its room";
    case WireError::kEmbeddedNul: return "NUL inside a text";
    case WireError::kDuplicateField: return "field given twice";
  }
  return "unknown error";
}

std::vector<uint8_t> EncodeProbe(uint32_t nonce) {
  std::vector<uint8_t> out;
  PutHeader(&out, kKindProbe, nonce);
  return out;
}

WireError DecodeProbe(const uint8_t* data, size_t size, uint32_t* nonce) {
  return CheckHeader(data, size, kHeaderSize, kKindProbe, nonce);
}

// After an error out holds a partly built reply, so use it only on kNone. An empty text is still
// written, as its type and a length of 0. With all four texts at their limits a reply takes 20 + 8
// + 278 = 306 bytes, well under kMaxDatagram.
WireError EncodeReply(const Reply& reply, std::vector<uint8_t>* out) {
  out->clear();
  PutHeader(out, kKindReply, reply.nonce);
  uint8_t port[2];
  PutLe16(reply.httpPort, port);
  out->insert(out->end(), port, port + 2);
  out->insert(out->end(), reply.mac, reply.mac + 6);
  const struct {
    uint8_t type;
    const std::string& text;
  } fields[] = {{kFieldName, reply.name},
                {kFieldVendor, reply.vendor},
                {kFieldModel, reply.model},
                {kFieldFirmware, reply.firmware}};
  for (const auto& field : fields) {
    if (field.text.size() > MaxFieldLength(field.type)) return WireError::kFieldTooLong;
    if (field.text.find('\0') != std::string::npos) return WireError::kEmbeddedNul;
    out->push_back(field.type);
    out->push_back(static_cast<uint8_t>(field.text.size()));
    out->insert(out->end(), field.text.begin(), field.text.end());
  }
  return WireError::kNone;
}

WireError DecodeReply(const uint8_t* data, size_t size, Reply* out) {
  // Filled locally and moved at the end, so the caller's reply is unchanged on an error.
  Reply reply;
  WireError error = CheckHeader(data, size, kReplyFixedSize, kKindReply, &reply.nonce);
  if (error != WireError::kNone) return error;
  reply.httpPort = GetLe16(data + 12);
  if (reply.httpPort == 0) return WireError::kPort;
  std::memcpy(reply.mac, data + 14, 6);
  bool seen[256] = {};
  size_t at = kReplyFixedSize;
  while (at < size) {
    if (size - at < 2) return WireError::kFieldCut;
    const uint8_t type = data[at];
    const size_t length = data[at + 1];
    at += 2;
    // at never passes size, so the subtraction cannot wrap. In a 25-byte reply, a field at 20 with
    // length 3 has its text at 22 and ends exactly at 25; length 4 gives kFieldCut.
    if (size - at < length) return WireError::kFieldCut;
    const char* text = reinterpret_cast<const char*>(data + at);
    at += length;
    std::string* field = FieldOf(&reply, type);
    if (field == nullptr) continue;  // a field of a later camera firmware
    if (seen[type]) return WireError::kDuplicateField;
    seen[type] = true;
    if (length > MaxFieldLength(type)) return WireError::kFieldTooLong;
    if (std::memchr(text, 0, length) != nullptr) return WireError::kEmbeddedNul;
    field->assign(text, length);
  }
  *out = std::move(reply);
  return WireError::kNone;
}

}  // namespace pelq
