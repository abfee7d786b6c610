// SPDX-License-Identifier: MIT
// A gapless decoder starts its output the encoder's delay plus its own synthesis delay (529
// samples) in and ends it as much before the padding's end; so does this check. The newest
// frames are held back until the padding is known at the end.
#include "audio/StreamCheck.h"

#include <mpg123.h>

#include <algorithm>

namespace audio {

namespace {
// Decodes an MP3 stream while it is being fed and measures the sound that comes out. Feed gathers
// the first frame to learn whether it is a place holder, then hands bytes through FeedDecoder to
// Decode, which drops the start delay, queues samples in m_held and lets Release pass the older
// ones to the meters. Finish drops the end padding and closes the measurement. Start has to come
// before the Feed that completes the first frame, because the delay is copied into m_skipFrames
// there. The first error stays in m_sound.error and ends all later work.
constexpr int kDecoderDelay = 529;
constexpr int kFrameSamples = 1152;
constexpr int64_t kHeldFrames = 8 * kFrameSamples;  // more than any padding
constexpr int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kRates[4] = {44100, 48000, 32000, 0};

// The length of an MPEG-1 Layer III frame from its header; 0 when it is none.
int64_t FrameBytes(const uint8_t* h) {
  // The 0xFE mask leaves out the checksum bit, so second bytes 0xFA and 0xFB both pass.
  if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) return 0;
  const int kbps = kKbps[h[2] >> 4], rate = kRates[(h[2] >> 2) & 3];
  if (kbps == 0 || rate == 0) return 0;
  // 144000 is 1152 samples / 8 bits * 1000. At 128 kbps and 44100 Hz this gives 417 bytes, or 418
  // when the padding bit is set.
  return 144000LL * kbps / rate + ((h[2] >> 1) & 1);
}
}  // namespace

StreamCheck::StreamCheck(int channels, int rate)
    : m_meters(channels, rate), m_channels(channels), m_rate(rate) {
  // A function-local static, so the library is set up once however many checks are made.
  static const int initialised = mpg123_init();
  (void)initialised;
  int err = MPG123_OK;
  m_handle = mpg123_new(nullptr, &err);
  if (!m_handle) return;
  // As DecodeAndMeasure decodes, but the delay and padding are ours to take off.
  mpg123_param(m_handle, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
  // Clears the accepted formats first, so that the one added next is the only one left.
  mpg123_format_none(m_handle);
  mpg123_format(m_handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open_feed(m_handle) != MPG123_OK) {
    mpg123_delete(m_handle);
    m_handle = nullptr;
  }
}

StreamCheck::~StreamCheck() {
  if (m_handle) {
    mpg123_close(m_handle);
    mpg123_delete(m_handle);
  }
}

void StreamCheck::Start(int encoderDelay) { m_delayFrames = encoderDelay + kDecoderDelay; }

bool StreamCheck::Fail(const std::string& error) {
  if (m_sound.error.empty()) m_sound.error = error;
  return false;
}

bool StreamCheck::Feed(const uint8_t* bytes, size_t length) {
  if (!m_handle) return Fail("the MP3 decoder could not start");
  if (!m_meters.ok()) return Fail("the loudness meter could not start");
  if (!m_sound.error.empty()) return false;
  if (m_firstSeen) return FeedDecoder(bytes, length);
  // m_firstBytes stays 0 until four header bytes are in, so a header split over several calls
  // still works. Bytes beyond the first frame stay in the caller's piece.
  while (length > 0 && (m_firstBytes == 0 || static_cast<int64_t>(m_first.size()) < m_firstBytes)) {
    m_first.push_back(*bytes++);
    --length;
    if (m_first.size() == 4 && (m_firstBytes = FrameBytes(m_first.data())) == 0)
      return Fail("the encoder's first frame is not an MPEG-1 Layer III frame");
  }
  if (m_firstBytes == 0 || static_cast<int64_t>(m_first.size()) < m_firstBytes) return true;
  m_firstSeen = true;
  // The header is never zero, so only what follows its four bytes is tested.
  m_placeHolder = std::all_of(m_first.begin() + 4, m_first.end(), [](uint8_t b) { return b == 0; });
  // An encoder delay of 576 makes 576 + 529 = 1105 frames to drop. The place holder itself never
  // reaches the decoder; a real first frame does, and nothing is dropped.
  m_skipFrames = m_placeHolder ? m_delayFrames : 0;
  if (!m_placeHolder && !FeedDecoder(m_first.data(), m_first.size())) return false;
  return length == 0 || FeedDecoder(bytes, length);
}

bool StreamCheck::FeedDecoder(const uint8_t* bytes, size_t length) {
  if (length == 0) return true;
  if (mpg123_feed(m_handle, bytes, length) != MPG123_OK)
    return Fail(std::string("the MP3 decoder refused the stream (") + mpg123_strerror(m_handle) +
                ")");
  return Decode();
}

bool StreamCheck::Decode() {
  m_buffer.resize(static_cast<size_t>(16384 * m_channels));
  for (;;) {
    size_t done = 0;
    const int rc = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(m_buffer.data()),
                               m_buffer.size() * sizeof(float), &done);
    const size_t samples = done / sizeof(float);
    // Counts samples, not frames: with 1105 stereo frames to skip and 1152 read, 2210 samples go
    // and 47 frames are kept. A shorter read leaves the rest of the skip to the next one.
    const size_t skip =
        std::min(samples, static_cast<size_t>(m_skipFrames) * static_cast<size_t>(m_channels));
    m_skipFrames -= static_cast<int64_t>(skip) / m_channels;
    m_held.insert(m_held.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(skip),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(samples));
    Release(kHeldFrames);
    if (rc == MPG123_NEED_MORE) return true;
    // Reported before the first samples of a format, so a mismatch is caught before any of them is
    // measured.
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(m_handle, &rate, &channels, &encoding);
      if (rate != m_rate || channels != m_channels)
        return Fail("the encoder wrote another format than it was asked for");
      mpg123_frameinfo2 frame{};
      if (mpg123_info2(m_handle, &frame) == MPG123_OK) {
        m_sound.kbps = frame.bitrate;
        m_sound.constantBitrate = frame.vbr == MPG123_CBR;
        m_sound.mpeg1Layer3 = frame.version == MPG123_1_0 && frame.layer == 3;
      }
      continue;
    }
    if (rc != MPG123_OK)
      return Fail(std::string("damaged MP3 stream (") + mpg123_strerror(m_handle) + ")");
  }
}

// Passes all but the newest keep frames to the meters.
void StreamCheck::Release(int64_t keep) {
  const int64_t frames = static_cast<int64_t>(m_held.size()) / m_channels;
  if (frames <= keep) return;
  m_meters.Add(m_held.data(), frames - keep);
  m_held.erase(m_held.begin(), m_held.begin() + (frames - keep) * m_channels);
}

DecodedSound StreamCheck::Finish(int encoderPadding, bool infoWritten) {
  // The result may be ignored, since a failure is left in m_sound.error for the next test.
  if (m_sound.error.empty() && m_firstSeen) Decode();
  if (m_sound.error.empty() && (!m_firstSeen || infoWritten != m_placeHolder))
    Fail("the encoder's first frame did not foretell its Info frame");
  if (!m_sound.error.empty()) return m_sound;
  const int64_t held = static_cast<int64_t>(m_held.size()) / m_channels;
  // The decoder's own delay has already moved the sound 529 frames into the padding: of 1105
  // padding frames, 576 are dropped. The clamp covers a padding under 529 and a sound shorter than
  // the padding.
  const int64_t after =
      m_placeHolder ? std::clamp<int64_t>(encoderPadding - kDecoderDelay, 0, held) : 0;
  Release(after);
  m_sound.rate = m_rate;
  m_sound.channels = m_channels;
  m_meters.Finish(m_sound);
  m_sound.ok = true;
  return m_sound;
}

}  // namespace audio
