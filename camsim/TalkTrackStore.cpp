// SPDX-License-Identifier: MIT
#include "camsim/TalkTrackStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "camsim/TalkTrackDecode.h"

namespace camsim {
namespace {

// Turns a stream of RTP packets into a log and a playable sound file. Open creates both files and
// Add does nothing until it has succeeded. Add parses a packet, logs it, and then decodes it if
// its payload type is the codec's. AAC frames are simply appended, while G.711 samples go to the
// end of the file and the WAV header at its start is rewritten with the new total in m_soundBytes.
// Close resets that total, so a store can be opened again.
constexpr const char* kPacketsHeader =
    "arrival_ns,sequence,timestamp,payload_type,ssrc,payload_bytes\n";
constexpr int kAacSamplingIndex16k = 8;

}  // namespace

TalkTrackStore::~TalkTrackStore() { Close(); }

bool TalkTrackStore::Open(const std::string& dir, TalkCodec codec, std::string* error) {
  // Ends an earlier session first, so that its files are not leaked and the byte count starts from
  // 0.
  Close();
  m_codec = codec;
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot make " + dir + ": " + std::strerror(errno);
    return false;
  }
  const bool aac = codec == TalkCodec::kAac;
  const std::string sound = dir + (aac ? "/talk.aac" : "/talk.wav");
  m_packets = std::fopen((dir + "/packets.csv").c_str(), "we");
  m_sound = std::fopen(sound.c_str(), "w+e");
  if (m_packets == nullptr || m_sound == nullptr) {
    *error = "cannot write in " + dir + ": " + std::strerror(errno);
    // One of the two files may have opened; closing it also makes IsOpen false again.
    Close();
    return false;
  }
  std::fputs(kPacketsHeader, m_packets);
  std::fflush(m_packets);
  if (!aac) {
    // Reserves the first 44 bytes with a data size of 0, which Add overwrites in place.
    const std::string header = WavHeader(InfoOf(codec).rate, 1, 0);
    std::fwrite(header.data(), 1, header.size(), m_sound);
    std::fflush(m_sound);
  }
  return true;
}

void TalkTrackStore::Add(const uint8_t* packet, size_t size, int64_t arrivalNs) {
  RtpHeader rtp;
  if (m_packets == nullptr || !ParseRtpHeader(packet, size, &rtp)) return;
  std::fprintf(m_packets, "%" PRId64 ",%u,%" PRIu32 ",%d,%" PRIu32 ",%zu\n", arrivalNs,
               rtp.sequence, rtp.timestamp, rtp.payloadType, rtp.ssrc, rtp.payloadSize);
  std::fflush(m_packets);
  const TalkCodecInfo& info = InfoOf(m_codec);
  if (rtp.payloadType != info.payloadType) return;
  const uint8_t* payload = packet + rtp.payloadOffset;
  if (m_codec == TalkCodec::kAac) {
    std::string adts;
    // A payload whose AU headers do not fit adds nothing to the sound, though its line in the log
    // stays.
    if (AacPayloadToAdts(payload, rtp.payloadSize, kAacSamplingIndex16k, 1, &adts))
      std::fwrite(adts.data(), 1, adts.size(), m_sound);
    std::fflush(m_sound);
    return;
  }
  // Each G.711 byte becomes two bytes, low byte first as WAV wants: a payload of 160 bytes makes
  // 320.
  std::vector<uint8_t> samples(rtp.payloadSize * 2);
  for (size_t i = 0; i < rtp.payloadSize; ++i) {
    const int16_t value =
        m_codec == TalkCodec::kPcmu ? DecodeMuLaw(payload[i]) : DecodeALaw(payload[i]);
    samples[2 * i] = static_cast<uint8_t>(value & 0xff);
    samples[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
  }
  // The last packet left the position just behind the header, so without this seek the new samples
  // would overwrite the oldest ones.
  std::fseek(m_sound, 0, SEEK_END);
  std::fwrite(samples.data(), 1, samples.size(), m_sound);
  m_soundBytes += static_cast<uint32_t>(samples.size());
  // The header's sizes follow each packet, so the file reads whole at any moment.
  const std::string header = WavHeader(info.rate, 1, m_soundBytes);
  std::fseek(m_sound, 0, SEEK_SET);
  std::fwrite(header.data(), 1, header.size(), m_sound);
  std::fflush(m_sound);
}

void TalkTrackStore::Close() {
  if (m_packets != nullptr) std::fclose(m_packets);
  if (m_sound != nullptr) std::fclose(m_sound);
  m_packets = nullptr;
  m_sound = nullptr;
  m_soundBytes = 0;
}

}  // namespace camsim
