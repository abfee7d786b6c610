// SPDX-License-Identifier: MIT
// lame is told not to write tags of its own: the only tag is ours, byte for byte the same
// each time.
#include "audio/Mp3Encoder.h"

#include <lame/lame.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace audio {

// Turns blocks of float samples into an MP3 stream on a descriptor that the caller opened and that
// is not closed here. Open must come first: it sets up lame and writes the tag. Encode then
// appends block by block, and Finish drains lame before it overwrites the reserved Info frame
// behind the tag. Sequential output passes through Write, which feeds the listener and counts the
// bytes; a failure returns false with m_error set.
Mp3Encoder::~Mp3Encoder() {
  if (m_lame) lame_close(m_lame);
}

bool Mp3Encoder::Open(int fd, int rate, int channels, int kbps, const std::vector<uint8_t>& tag) {
  m_fd = fd;
  m_channels = channels;
  m_lame = lame_init();
  if (!m_lame) {
    m_error = "the MP3 encoder could not start";
    return false;
  }
  // Equal input and output rates keep lame from resampling.
  lame_set_in_samplerate(m_lame, rate);
  lame_set_out_samplerate(m_lame, rate);
  lame_set_num_channels(m_lame, channels);
  lame_set_mode(m_lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(m_lame, vbr_off);
  lame_set_brate(m_lame, kbps);
  // Makes lame reserve its first frame for the Info data, which is complete only after the flush.
  lame_set_bWriteVbrTag(m_lame, 1);
  lame_set_write_id3tag_automatic(m_lame, 0);
  if (lame_init_params(m_lame) < 0) {
    m_error = "the MP3 encoder refused " + std::to_string(kbps) + " kbit/s at " +
              std::to_string(rate) + " Hz";
    return false;
  }
  // Also the file offset of the reserved frame: after a tag of 300 bytes, Finish writes at 300.
  m_tagBytes = static_cast<int64_t>(tag.size());
  // The tag takes the common path, so a listener set before Open would receive it too.
  return Write(tag.data(), tag.size());
}

int Mp3Encoder::lowpassHz() const { return m_lame ? lame_get_lowpassfreq(m_lame) : 0; }
int Mp3Encoder::delay() const { return m_lame ? lame_get_encoder_delay(m_lame) : 0; }
int Mp3Encoder::padding() const { return m_lame ? lame_get_encoder_padding(m_lame) : 0; }

bool Mp3Encoder::Write(const uint8_t* bytes, size_t length) {
  // The listener gets the whole block once, before the loop, however many partial writes follow.
  if (m_listener && length > 0) m_listener(bytes, length);
  while (length > 0) {
    const ssize_t n = ::write(m_fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = std::string("cannot write the MP3 file: ") + std::strerror(errno);
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
    m_written += n;
  }
  return true;
}

bool Mp3Encoder::Encode(const float* interleaved, int64_t frames) {
  if (frames <= 0) return true;
  // Lame's stated worst case, 1.25 bytes a sample plus 7200: a block of 1152 frames gets 8640
  // bytes.
  m_buffer.resize(static_cast<size_t>(frames * 5 / 4 + 7200));
  int n = 0;
  if (m_channels == 1) {
    // This call wants separate left and right channels; for mono both point at the same samples.
    n = lame_encode_buffer_ieee_float(m_lame, interleaved, interleaved, static_cast<int>(frames),
                                      m_buffer.data(), static_cast<int>(m_buffer.size()));
  } else {
    n = lame_encode_buffer_interleaved_ieee_float(m_lame, interleaved, static_cast<int>(frames),
                                                  m_buffer.data(),
                                                  static_cast<int>(m_buffer.size()));
  }
  if (n < 0) {
    m_error = "the MP3 encoder failed (" + std::to_string(n) + ")";
    return false;
  }
  // n may be 0 while lame is still filling a frame, and Write then does nothing.
  return Write(m_buffer.data(), static_cast<size_t>(n));
}

bool Mp3Encoder::Finish() {
  m_buffer.resize(7200 * 2);
  const int n = lame_encode_flush(m_lame, m_buffer.data(), static_cast<int>(m_buffer.size()));
  if (n < 0) {
    m_error = "the MP3 encoder failed at the end (" + std::to_string(n) + ")";
    return false;
  }
  if (!Write(m_buffer.data(), static_cast<size_t>(n))) return false;
  uint8_t info[2880];
  const size_t length = lame_get_lametag_frame(m_lame, info, sizeof info);
  // No usable frame in info, which is not a failure: the stream stands and infoWritten() stays
  // false.
  if (length == 0 || length > sizeof info) return true;
  m_infoWritten = true;
  size_t done = 0;
  while (done < length) {
    // pwrite leaves the file offset alone, and m_written stays too, since these bytes replace ones
    // already counted.
    const ssize_t w = ::pwrite(m_fd, info + done, length - done, m_tagBytes + done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      m_error = std::string("cannot write the MP3 file: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace audio
