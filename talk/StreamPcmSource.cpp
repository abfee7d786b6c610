// SPDX-License-Identifier: MIT
#include "talk/StreamPcmSource.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace talk {

namespace {

static_assert(std::endian::native == std::endian::little, "PCM is taken as it lies in memory");

constexpr int kStreamPollMs = 100;
// A WAV file's chunks before its sound: anything longer is no WAV file we take.
constexpr size_t kMaxWavHeader = 1 << 20;
constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveExtensible = 0xfffe;

struct Magic {
  const char* bytes;
  size_t size;
  const char* kind;
};
// What other sound files start with, so a wrong file is named rather than played as noise.
constexpr Magic kOtherFiles[] = {{"ID3", 3, "an MP3 file"},      {"\xff\xfb", 2, "an MP3 file"},
                                 {"\xff\xf3", 2, "an MP3 file"}, {"fLaC", 4, "a FLAC file"},
                                 {"OggS", 4, "an Ogg file"},     {"FORM", 4, "an AIFF file"},
                                 {"\xff\xf1", 2, "an AAC file"}};

uint32_t WavLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t WavLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

StreamPcmSource::StreamPcmSource(int fd, StreamPcmOptions options, std::string what)
    : m_fd(fd), m_options(options), m_what(std::move(what)) {}

bool StreamPcmSource::Fail(const std::string& error) {
  if (m_error.empty()) m_error = error;
  return false;
}

bool StreamPcmSource::Fill(size_t bytes) {
  while (m_pending.size() < bytes && !m_atEnd) {
    if (m_stop) return false;
    pollfd watch{m_fd, POLLIN, 0};
    const int ready = poll(&watch, 1, kStreamPollMs);
    if (ready < 0 && errno != EINTR) return Fail(m_what + " could not be read: " + strerror(errno));
    if (ready <= 0) continue;
    uint8_t chunk[16384];
    // What has arrived is taken whole, up to the end of the sound.
    size_t want = sizeof chunk;
    if (m_dataLeft < want) want = size_t(m_dataLeft);
    if (want == 0) {
      m_atEnd = true;
      break;
    }
    const ssize_t got = read(m_fd, chunk, want);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return Fail(m_what + " could not be read: " + strerror(errno));
    if (got == 0) m_atEnd = true;
    m_pending.insert(m_pending.end(), chunk, chunk + got);
    if (m_dataLeft != UINT64_MAX) m_dataLeft -= uint64_t(got);
  }
  return true;
}

bool StreamPcmSource::Open() {
  if (!Fill(4)) return false;
  if (m_pending.size() >= 4 && std::memcmp(m_pending.data(), "RIFF", 4) == 0) return OpenWav();
  for (const Magic& magic : kOtherFiles) {
    if (m_pending.size() >= magic.size &&
        std::memcmp(m_pending.data(), magic.bytes, magic.size) == 0) {
      return Fail(m_what + " holds " + magic.kind +
                  "; it takes a WAV file or raw 16-bit little-endian PCM");
    }
  }
  if (m_options.rate < 1000 || m_options.rate > 384000 || m_options.channels < 1 ||
      m_options.channels > 2) {
    return Fail("raw PCM needs 1 or 2 channels at 1000-384000 Hz, not " +
                std::to_string(m_options.channels) + " at " + std::to_string(m_options.rate));
  }
  m_rate = m_options.rate;
  m_channels = m_options.channels;
  return true;
}

bool StreamPcmSource::OpenWav() {
  const std::string notWav = m_what + " starts like a WAV file but ";
  if (!Fill(12)) return false;
  if (m_pending.size() < 12 || std::memcmp(m_pending.data() + 8, "WAVE", 4) != 0) {
    return Fail(notWav + "is no WAVE data");
  }
  size_t at = 12;
  bool haveFormat = false;
  for (;;) {
    if (!Fill(at + 8)) return false;
    if (m_pending.size() < at + 8) return Fail(notWav + "ends before its sound");
    const uint8_t* chunk = m_pending.data() + at;
    const uint32_t size = WavLe32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Fail(notWav + "has sound before its format");
      m_pending.erase(m_pending.begin(), m_pending.begin() + long(at + 8));
      // A recorder writing to a pipe cannot know the length: 0 or all ones means "to the end".
      if (size != 0 && size != UINT32_MAX) {
        const uint64_t held = std::min<uint64_t>(size, m_pending.size());
        m_pending.resize(size_t(held));
        m_dataLeft = size - held;
        if (m_dataLeft == 0) m_atEnd = true;
      }
      return true;
    }
    const size_t padded = size_t(size) + (size & 1);
    if (at + 8 + padded > kMaxWavHeader) return Fail(notWav + "has over 1 MiB before its sound");
    if (!Fill(at + 8 + padded)) return false;
    if (m_pending.size() < at + 8 + padded) return Fail(notWav + "ends before its sound");
    chunk = m_pending.data() + at;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return Fail(notWav + "has a short format chunk");
      uint16_t code = WavLe16(chunk + 8);
      if (code == kWaveExtensible && size >= 40) code = WavLe16(chunk + 8 + 24);
      const int channels = WavLe16(chunk + 10);
      const int rate = int(WavLe32(chunk + 12));
      const int bits = WavLe16(chunk + 22);
      if (code != kWavePcm || bits != 16) {
        return Fail(m_what + " is a WAV file of " +
                    (code == kWavePcm ? std::to_string(bits) + "-bit PCM"
                                      : "format " + std::to_string(code)) +
                    "; 16-bit PCM is taken");
      }
      if (channels < 1 || channels > 2 || rate < 1000 || rate > 384000) {
        return Fail(m_what + " is a WAV file of " + std::to_string(channels) + " channels at " +
                    std::to_string(rate) + " Hz; 1 or 2 channels at 1000-384000 Hz are taken");
      }
      m_rate = rate;
      m_channels = channels;
      haveFormat = true;
    }
    at += 8 + padded;
  }
}

long StreamPcmSource::Read(int16_t* frames, long maxFrames) {
  if (!m_error.empty()) return -1;
  if (maxFrames <= 0) return 0;
  const size_t frameBytes = size_t(m_channels) * sizeof(int16_t);
  if (m_pending.size() < frameBytes && !Fill(frameBytes)) return m_error.empty() ? 0 : -1;
  // Whatever more has already arrived goes along, without waiting for it.
  const size_t count = std::min(m_pending.size() / frameBytes, size_t(maxFrames));
  // The end came with less than a frame: nothing to copy (the buffer may have no storage).
  if (count == 0) return 0;
  std::memcpy(frames, m_pending.data(), count * frameBytes);
  m_pending.erase(m_pending.begin(), m_pending.begin() + long(count * frameBytes));
  return long(count);
}

}  // namespace talk
