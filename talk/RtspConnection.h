// SPDX-License-Identifier: MIT
#pragma once
// The TCP connection of one talk session: connected within a time limit, never blocking
// after that, with a queue in front of the socket. Requests always stay queued; RTP frames
// older than the queue's span of audio are dropped first, so a slow camera costs a bounded
// amount of memory and latency. The time of the last byte the camera took tells a stall.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "talk/RtspReader.h"

namespace talk {

// Milliseconds of a steady clock, for deadlines.
int64_t NowMs();
// "5" for 5000 ms, "1.5" for 1500: how messages give a time limit.
std::string SecondsText(int32_t ms);

class RtspConnection {
 public:
  RtspConnection() = default;
  ~RtspConnection();
  RtspConnection(const RtspConnection&) = delete;
  RtspConnection& operator=(const RtspConnection&) = delete;

  // False with why: "connection refused", "not reached in N s", "cancelled", ...
  bool Connect(const std::string& host, uint16_t port, int32_t limitMs,
               const std::atomic<bool>* cancel, std::string* why);
  bool Connected() const { return m_fd >= 0; }
  // The numeric local address, for binding UDP ports on the same interface.
  std::string LocalAddress() const;
  std::string PeerAddress() const;

  void QueueRequest(std::string bytes);
  // spanTicks: how much audio, in RTP clock ticks, the queue holds before dropping frames.
  void QueueFrame(std::string bytes, uint32_t rtpTime, uint32_t spanTicks);
  size_t QueuedBytes() const { return m_queuedBytes; }
  uint64_t DroppedFrames() const { return m_dropped; }
  // When the camera last took a byte, or the queue last began to fill.
  int64_t LastProgressMs() const { return m_lastProgressMs; }

  // Writes what the socket takes now. False with why when the connection is gone.
  bool Flush(std::string* why);
  // Reads what has arrived into the reader. False with why at the end of the stream.
  bool Receive(RtspReader* reader, std::string* why);
  // Waits up to ms for something to read (or room to write, when bytes are queued).
  void Wait(int ms) const;
  void Close();

 private:
  struct Entry {
    std::string bytes;
    size_t sent = 0;
    bool frame = false;
    uint32_t rtpTime = 0;
  };
  void Push(Entry entry);
  int m_fd = -1;
  std::deque<Entry> m_queue;
  size_t m_queuedBytes = 0;
  uint64_t m_dropped = 0;
  int64_t m_lastProgressMs = 0;
};

}  // namespace talk
