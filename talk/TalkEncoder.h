// SPDX-License-Identifier: MIT
#pragma once
// PCM in, RTP packets out for one talk format: a GStreamer pipeline that converts, resamples,
// encodes and packetises (20 ms per G.711 packet). Its packets start at sequence 0 and
// timestamp 0; each camera's copy gets its own header (talk/RtpHeader.h). Push and Finish
// from one thread, Pull from another.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "talk/TalkFormat.h"

typedef struct _GstElement GstElement;

namespace talk {

inline constexpr int kG711PacketMs = 20;

struct EncodedPacket {
  std::vector<uint8_t> bytes;  // the 12-byte header first
  uint64_t rtpTime = 0;        // in the format's clock, since the first sample
  uint32_t durationTicks = 0;  // of sound in this packet, in the same clock
};

class TalkEncoder {
 public:
  TalkEncoder() = default;
  ~TalkEncoder();
  TalkEncoder(const TalkEncoder&) = delete;
  TalkEncoder& operator=(const TalkEncoder&) = delete;

  // Builds and starts the pipeline from S16LE PCM of this rate and channel count; false with
  // Error() (a missing element names its package; an AAC offer we cannot meet says why).
  bool Start(const TalkFormat& format, int inputRate, int inputChannels);
  // False once the encoder has failed (Pull then says why).
  bool Push(const int16_t* frames, long count);
  // The sound has ended: what remains is packetised.
  void Finish();
  // Appends the packets made so far, waiting up to waitMs for the first; false on an error.
  bool Pull(std::vector<EncodedPacket>* out, int waitMs);
  // Every packet has been pulled after Finish.
  bool Ended() const { return m_ended; }
  const std::string& Error() const { return m_error; }
  const TalkFormat& Format() const { return m_format; }

 private:
  bool Fail(const std::string& error);
  bool CheckBus();
  bool CheckCaps(void* sample);

  GstElement* m_pipeline = nullptr;
  GstElement* m_source = nullptr;
  GstElement* m_sink = nullptr;
  TalkFormat m_format;
  std::string m_expectedConfig;  // AAC: what the camera offered
  int m_inputRate = 0;
  int m_inputChannels = 0;
  uint64_t m_framesIn = 0;
  bool m_capsChecked = false;
  uint32_t m_lastTimestamp = 0;
  uint64_t m_rtpHigh = 0;  // wraps of the 32-bit timestamp, in units of 2^32
  bool m_havePacket = false;
  std::atomic<bool> m_ended{false};
  // Push runs on the source's thread: it only reads these, and never the error text.
  std::atomic<bool> m_broken{false};
  std::atomic<bool> m_pushRefused{false};
  std::string m_error;  // written by Start and Pull
};

}  // namespace talk
