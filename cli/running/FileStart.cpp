// SPDX-License-Identifier: MIT
#include "cli/running/FileStart.h"

#include <cstdio>
#include <cstring>

namespace {

// Describes the start of a file in a phrase, trying known signatures first, then text, then
// falling back to the first bytes in hex. The order matters, since a PDF or an ID3 tag begins with
// letters and could otherwise pass as text.
struct Signature {
  const char* bytes;
  size_t length;
  size_t offset;
  const char* what;
};

// Each match needs offset plus length bytes: "ftyp" sits at bytes 4 to 7, so 8 must have been
// read.
constexpr Signature kSignatures[] = {
    {"RIFF", 4, 0, "it starts like a RIFF (WAV) file"},
    {"fLaC", 4, 0, "it starts like a FLAC file"},
    {"OggS", 4, 0, "it starts like an Ogg file"},
    {"ftyp", 4, 4, "it starts like an MP4 (M4A) file"},
    {"ID3", 3, 0, "it has an ID3 tag but no MPEG audio after it"},
    {"\x1f\x8b", 2, 0, "it starts like gzip data"},
    {"PK\x03\x04", 4, 0, "it starts like a ZIP archive"},
    {"%PDF", 4, 0, "it starts like a PDF document"},
    {"\x89PNG", 4, 0, "it starts like a PNG image"},
    {"\xff\xd8\xff", 3, 0, "it starts like a JPEG image"},
};

// The length of the UTF-8 sequence at p, 0 when none is there; a sequence cut by the end of
// what was read counts as whole.
size_t Utf8Length(const unsigned char* p, size_t left) {
  size_t length = 0;
  if (p[0] >= 0xC2 && p[0] <= 0xDF)
    length = 2;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF)
    length = 3;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4)
    length = 4;
  else
    return 0;
  for (size_t i = 1; i < length; ++i) {
    // With E2 82 as the last two bytes, this returns 2 and the caller's loop ends exactly at the
    // end.
    if (i >= left) return left;
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsText(const unsigned char* bytes, size_t size) {
  for (size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c >= 0x80) {
      const size_t length = Utf8Length(bytes + i, size - i);
      if (length == 0) return false;
      i += length;
      continue;
    }
    // Control characters other than tab, line feed, carriage return and form feed mean binary
    // data.
    if (c == 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::string DescribeFileStart(const unsigned char* bytes, size_t size) {
  if (size == 0) return "it is empty";
  if (size > kFileStartBytes) size = kFileStartBytes;
  for (const Signature& s : kSignatures) {
    if (size >= s.offset + s.length && std::memcmp(bytes + s.offset, s.bytes, s.length) == 0)
      return s.what;
  }
  if (IsText(bytes, size)) return "it starts with text";
  std::string text = "it starts with the bytes";
  for (size_t i = 0; i < size && i < 4; ++i) {
    // Room for a space, two hex digits and the terminating zero.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
    text += hex;
  }
  return text;
}
