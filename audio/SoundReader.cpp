// SPDX-License-Identifier: MIT
// libsndfile owns the decoding; what we check is what it hands back: a sane format, a stream
// that does not end before its header said or report an error on the way.
#include "audio/SoundReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/read_at.h"

namespace audio {

namespace {

constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 768000;
// The loudness meter's library writes past its buffers below 20 Hz, and no sound worth a
// loudspeaker is stored below this.
constexpr int kMinRate = 1000;

std::string FormatInfoName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return {};
  return info.name;
}

// The bytes of a FLAC stream's STREAMINFO that hold the sample size, after "fLaC" and the
// block's own four-byte header; what reaches them must be read.
constexpr size_t kFlacHead = 4 + 4 + 14;
constexpr size_t kId3Header = 10;

// What the sound library leaves unsaid when it refuses a FLAC file for its sample size: FLAC
// allows up to 32 bits, the library decodes up to 24. Empty for any other file. readAt reads
// up to n bytes at an offset and returns how many it got.
template <class ReadAt>
std::string UnreadableFlac(const ReadAt& readAt) {
  uint8_t head[kFlacHead] = {};
  uint64_t at = 0;
  // A tag may come first; its size is four 7-bit bytes after the ten-byte header's sixth.
  if (readAt(0, head, kId3Header) == kId3Header && std::memcmp(head, "ID3", 3) == 0)
    at = kId3Header + ((uint64_t{head[6]} & 0x7F) << 21 | (uint64_t{head[7]} & 0x7F) << 14 |
                       (uint64_t{head[8]} & 0x7F) << 7 | (uint64_t{head[9]} & 0x7F));
  if (readAt(at, head, kFlacHead) != kFlacHead || std::memcmp(head, "fLaC", 4) != 0 ||
      (head[4] & 0x7F) != 0)
    return {};
  const uint8_t* info = head + 8;
  const int bits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
  if (bits <= 24) return {};
  return "is FLAC with " + std::to_string(bits) +
         "-bit samples, which libsndfile does not decode; FLAC of 8, 16 or 24 bits is read, "
         "and so is 32-bit sound as WAV or AIFF";
}

// Containers libsndfile does not read that people often have, named by their first bytes with
// what to do instead of a bare "not a sound file".
struct KnownFormat {
  size_t at;
  std::string_view magic;
  const char* name;
};
constexpr const char* kConvert =
    ", which is not read here; convert it to WAV, FLAC or MP3 first (any audio editor or "
    "converter does)";
const KnownFormat kUnreadFormats[] = {
    {4, "ftyp", "is an MPEG-4 audio file (M4A: AAC or ALAC)"},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", "is a WMA file (an ASF container)"},
};

template <class ReadAt>
std::string UnreadFormat(const ReadAt& readAt) {
  uint8_t head[16] = {};
  const size_t got = readAt(0, head, sizeof head);
  for (const KnownFormat& f : kUnreadFormats) {
    if (got >= f.at + f.magic.size() &&
        std::memcmp(head + f.at, f.magic.data(), f.magic.size()) == 0)
      return std::string(f.name) + kConvert;
  }
  // Raw AAC (ADTS): a 12-bit sync with layer bits 00, where MPEG audio has a layer.
  if (got >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
    return std::string("is raw AAC (ADTS)") + kConvert;
  return {};
}

}  // namespace

struct MemoryIo {
  static SoundReader& Of(void* user) { return *static_cast<SoundReader*>(user); }
  static sf_count_t Length(void* user) { return Of(user).m_memory.size(); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    SoundReader& r = Of(user);
    const sf_count_t size = r.m_memory.size();
    sf_count_t at = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? r.m_memoryAt + offset
                                         : size + offset;
    r.m_memoryAt = std::clamp<sf_count_t>(at, 0, size);
    return r.m_memoryAt;
  }
  static sf_count_t Read(void* ptr, sf_count_t count, void* user) {
    SoundReader& r = Of(user);
    const sf_count_t n = std::min<sf_count_t>(count, r.m_memory.size() - r.m_memoryAt);
    if (n <= 0) return 0;
    std::memcpy(ptr, r.m_memory.data() + r.m_memoryAt, n);
    r.m_memoryAt += n;
    return n;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).m_memoryAt; }
};

std::string RefuseNonRegular(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::string("cannot be read: ") + std::strerror(errno);
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISFIFO(info.st_mode)) return "is a named pipe (FIFO), not a sound file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a sound file";
  if (S_ISDIR(info.st_mode)) return "is a folder, not a sound file";
  if (S_ISSOCK(info.st_mode)) return "is a socket, not a sound file";
  return "is not a regular file";
}

SoundReader::~SoundReader() {
  if (m_file) sf_close(m_file);
  if (m_fd >= 0) ::close(m_fd);
}

bool SoundReader::Open(const std::string& path, std::string* error) {
  const std::string refusal = RefuseNonRegular(path);
  if (!refusal.empty()) {
    *error = refusal;
    return false;
  }
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (m_fd < 0) {
    *error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // Checked again on the open file: the path may have been swapped since the stat.
  struct stat info {};
  if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "is not a regular file";
    return false;
  }
  if (info.st_size == 0) {
    *error = "is empty (0 bytes)";
    return false;
  }
  // The library closes the descriptor it is given when it refuses the file, whatever it was
  // asked, so it gets a copy of its own and ours stays valid for the refusal's reasons.
  const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    *error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  m_file = sf_open_fd(copy, SFM_READ, &m_info, SF_TRUE);
  return Opened(error);
}

bool SoundReader::OpenMemory(std::span<const uint8_t> bytes, std::string* error) {
  static SF_VIRTUAL_IO io = {MemoryIo::Length, MemoryIo::Seek, MemoryIo::Read, MemoryIo::Write,
                             MemoryIo::Tell};
  m_memory = bytes;
  m_memoryAt = 0;
  m_file = sf_open_virtual(&io, SFM_READ, &m_info, this);
  return Opened(error);
}

bool SoundReader::Opened(std::string* error) {
  if (!m_file) {
    const int code = sf_error(nullptr);
    const std::string flac = UnreadableFlac([this](uint64_t offset, uint8_t* into, size_t n) {
      if (m_fd >= 0) return platform::ReadAt(m_fd, into, n, offset);
      if (offset >= m_memory.size()) return size_t{0};
      const size_t count = std::min<size_t>(n, m_memory.size() - offset);
      std::memcpy(into, m_memory.data() + offset, count);
      return count;
    });
    if (!flac.empty()) {
      *error = flac;
      return false;
    }
    const std::string unread = UnreadFormat([this](uint64_t offset, uint8_t* into, size_t n) {
      if (m_fd >= 0) return platform::ReadAt(m_fd, into, n, offset);
      if (offset >= m_memory.size()) return size_t{0};
      const size_t count = std::min<size_t>(n, m_memory.size() - offset);
      std::memcpy(into, m_memory.data() + offset, count);
      return count;
    });
    if (!unread.empty()) {
      *error = unread;
      return false;
    }
    *error = code == SF_ERR_UNRECOGNISED_FORMAT
                 ? std::string("is not a sound file in any format libsndfile reads")
                 : std::string("is not a readable sound file (") + sf_strerror(nullptr) + ")";
    return false;
  }
  if (m_info.channels < 1 || m_info.channels > kMaxChannels || m_info.samplerate < kMinRate ||
      m_info.samplerate > kMaxRate) {
    *error = "has an unusable format (" + std::to_string(m_info.channels) + " channels at " +
             std::to_string(m_info.samplerate) + " Hz)";
    return false;
  }
  // Integer data is scaled to +-1; float data keeps its overs, for the limiter to deal with.
  sf_command(m_file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return true;
}

int64_t SoundReader::Read(float* interleaved, int64_t frames) {
  const sf_count_t got = sf_readf_float(m_file, interleaved, frames);
  if (got < 0 || (got == 0 && sf_error(m_file) != SF_ERR_NO_ERROR)) {
    m_error = std::string("damaged stream (") + sf_strerror(m_file) + ")";
    return -1;
  }
  return got;
}

std::string SoundReader::formatName() const {
  const std::string major = FormatInfoName(m_info.format & SF_FORMAT_TYPEMASK);
  const std::string sub = FormatInfoName(m_info.format & SF_FORMAT_SUBMASK);
  if (sub.empty()) return major;
  return major + " / " + sub;
}

std::vector<Speaker> SoundReader::layout() const {
  const bool vorbis = (m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
  std::vector<int> map(static_cast<size_t>(m_info.channels), 0);
  if (m_info.channels < 2 || sf_command(m_file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                                        static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
    return DefaultLayout(m_info.channels, vorbis);
  return LayoutFromMap(map, vorbis);
}

std::string SoundReader::title() const {
  const char* t = sf_get_string(m_file, SF_STR_TITLE);
  return t ? t : "";
}

}  // namespace audio
