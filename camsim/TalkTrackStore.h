// SPDX-License-Identifier: MIT
#pragma once
// What one talk session received, kept in its own folder so a test can compare it with what
// was sent: packets.csv (a line per RTP packet), and the sound as talk.wav (G.711 decoded to
// 16-bit PCM) or talk.aac (the AAC access units as ADTS). Every write is flushed, so the files
// are whole while the session still runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "camsim/RtspSdp.h"

namespace camsim {

class TalkTrackStore {
 public:
  TalkTrackStore() = default;
  ~TalkTrackStore();
  TalkTrackStore(const TalkTrackStore&) = delete;
  TalkTrackStore& operator=(const TalkTrackStore&) = delete;

  // Makes the folder and its files; false with why.
  bool Open(const std::string& dir, TalkCodec codec, std::string* error);
  bool IsOpen() const { return m_packets != nullptr; }
  // One packet as it arrived, arrivalNs after the session's PLAY. Packets of another payload
  // type are logged but not decoded; bytes that are not RTP are left out.
  void Add(const uint8_t* packet, size_t size, int64_t arrivalNs);
  void Close();

 private:
  TalkCodec m_codec = TalkCodec::kPcmu;
  FILE* m_packets = nullptr;
  FILE* m_sound = nullptr;
  uint32_t m_soundBytes = 0;
};

}  // namespace camsim
