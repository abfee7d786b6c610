// SPDX-License-Identifier: MIT
// Decoded to float so that overs above full scale reach the true-peak meter, as a player's
// output would carry them.
#include "audio/Mp3Check.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/DecodedMeters.h"

namespace audio {

namespace {

// Decodes an MP3 file from start to end and measures the samples that come out. The handle is
// restricted to float output and given an open descriptor, and the format it reports sizes both
// the buffer and the meters. Each decoded block goes to the meters, whose Finish fills in the
// result once the stream has ended. ok is set last, so every early return leaves it false with
// error saying why.
struct HandleCloser {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

DecodedSound DecodeAndMeasure(const std::string& path, const std::atomic<bool>* cancel,
                              const std::function<void(double)>& progress) {
  DecodedSound d;
  // A function-local static is initialised once, even when several threads get here together.
  static const int initialised = mpg123_init();
  (void)initialised;
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &err));
  if (!h) {
    d.error = "the MP3 decoder could not start";
    return d;
  }
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0);
  // Clears the accepted formats so that only the float ones added next remain; the read loop
  // relies on this when it treats the buffer as floats.
  mpg123_format_none(h.get());
  for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(h.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. The type is then
  // checked on the open descriptor, so it is that of the very file decoded.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    d.error = "cannot be read as an MP3 file";
    return d;
  }
  // mpg123 does not close a descriptor it was handed; ours closes with this guard.
  const std::unique_ptr<int, void (*)(int*)> fdGuard(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  if (mpg123_open_fd(h.get(), fd) != MPG123_OK) {
    d.error = std::string("not an MP3 stream (") + mpg123_strerror(h.get()) + ")";
    return d;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) {
    d.error = std::string("no MPEG audio found (") + mpg123_strerror(h.get()) + ")";
    return d;
  }
  mpg123_frameinfo2 frame{};
  if (mpg123_info2(h.get(), &frame) == MPG123_OK) {
    d.kbps = frame.bitrate;
    d.constantBitrate = frame.vbr == MPG123_CBR;
    d.mpeg1Layer3 = frame.version == MPG123_1_0 && frame.layer == 3;
  }
  d.rate = static_cast<int>(rate);
  d.channels = channels;
  DecodedMeters meters(channels, d.rate);
  if (!meters.ok()) {
    d.error = "the loudness meter could not start";
    return d;
  }
  std::vector<float> buffer(16384 * channels);
  int64_t lastReport = 0;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      d.error = "cancelled";
      return d;
    }
    size_t done = 0;
    const int rc = mpg123_read(h.get(), reinterpret_cast<unsigned char*>(buffer.data()),
                               buffer.size() * sizeof(float), &done);
    // done counts bytes: 65536 of them in stereo are 16384 floats, or 8192 frames.
    const int64_t frames = static_cast<int64_t>(done / sizeof(float) / channels);
    // Added before rc is examined, because the call that reports the end can also deliver samples.
    meters.Add(buffer.data(), frames);
    if (rc == MPG123_DONE) break;
    // The opening format was already consumed by mpg123_getformat, so this is a later change, and
    // the meters are fixed to the first rate and channel count.
    if (rc == MPG123_NEW_FORMAT) {
      d.error = "the MP3 stream changes its format midway";
      return d;
    }
    if (rc != MPG123_OK) {
      d.error = std::string("damaged MP3 stream (") + mpg123_strerror(h.get()) + ")";
      return d;
    }
    // One bitrate unlike the first frame's clears the flag for good.
    if (mpg123_info2(h.get(), &frame) == MPG123_OK && frame.bitrate != d.kbps)
      d.constantBitrate = false;
    // Reports after more than ten seconds of decoded sound, which is 441000 frames at 44100 Hz.
    if (progress && meters.frames() - lastReport > d.rate * 10) {
      lastReport = meters.frames();
      const off_t at = mpg123_tellframe(h.get());
      const off_t total = mpg123_framelength(h.get());
      if (total > 0) progress(static_cast<double>(at) / static_cast<double>(total));
    }
  }
  meters.Finish(d);
  d.ok = true;
  return d;
}

}  // namespace audio
