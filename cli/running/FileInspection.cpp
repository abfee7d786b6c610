// SPDX-License-Identifier: MIT
#include "cli/running/FileInspection.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/running/FileStart.h"
#include "platform/text.h"

namespace {

// Frames looked at: about ten seconds of audio, read in well under a millisecond. A longer
// file's length is scaled from them, so that looking never costs what sending the file costs.
constexpr int64_t kSampledFrames = 400;

struct Frames {
  int64_t count = 0;
  int64_t samples = 0;     // of the whole file: counted when it ended within the sample
  int64_t bitrateSum = 0;  // kbit/s, summed over the frames looked at
  int minBitrate = 0;
  int maxBitrate = 0;
  mpg123_frameinfo2 first{};
};

// Past the leading tag, how far the look may read: a file whose first megabyte holds no
// frame is no MPEG audio to us, and junk is not searched to its end.
constexpr off_t kLookBytes = off_t{1} << 20;

// The leading ID3v2 tag's length, header and footer included; 0 when there is none.
off_t Id3v2Length(const unsigned char* start, size_t bytes) {
  if (bytes < 10 || start[0] != 'I' || start[1] != 'D' || start[2] != '3') return 0;
  off_t size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (start[i] & 0x7f);
  const bool footer = (start[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

// The file as libmpg123 sees it: its first `size` bytes only, read in large blocks, since
// the library searches junk a few bytes at a time.
struct Window {
  int fd = -1;
  off_t size = 0;  // of the window
  off_t at = 0;
  off_t blockAt = 0;
  std::vector<unsigned char> block;
};

mpg123_ssize_t WindowRead(void* handle, void* into, size_t bytes) {
  constexpr size_t kBlockBytes = 64 * 1024;
  auto* w = static_cast<Window*>(handle);
  if (w->at < w->blockAt || w->at >= w->blockAt + off_t(w->block.size())) {
    const size_t room = w->at < w->size ? size_t(w->size - w->at) : 0;
    w->block.resize(std::min(kBlockBytes, room));
    ssize_t got = 0;
    do {
      got = ::pread(w->fd, w->block.data(), w->block.size(), w->at);
    } while (got < 0 && errno == EINTR);
    w->blockAt = w->at;
    w->block.resize(got > 0 ? size_t(got) : 0);
    if (got < 0) return -1;
  }
  const size_t offset = size_t(w->at - w->blockAt);
  const size_t n = std::min(bytes, w->block.size() - offset);
  std::memcpy(into, w->block.data() + offset, n);
  w->at += off_t(n);
  return mpg123_ssize_t(n);
}

off_t WindowSeek(void* handle, off_t offset, int whence) {
  auto* w = static_cast<Window*>(handle);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? w->at : w->size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (base + offset < 0) return -1;
  w->at = base + offset;
  return w->at;
}

// Walks the first frame headers only, decoding nothing: libmpg123 finds and checks each frame.
bool ReadFrames(int fd, off_t tagBytes, Frames* frames) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  Window window;
  window.fd = fd;
  window.size = std::min<off_t>(info.st_size, tagBytes + kLookBytes);
  const bool clipped = window.size < info.st_size;
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return false;
  mpg123_param2(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_replace_reader_handle(handle, WindowRead, WindowSeek, nullptr) == MPG123_OK &&
      mpg123_open_handle(handle, &window) == MPG123_OK) {
    off_t firstAt = 0;
    off_t lastAt = 0;
    int64_t spannedSamples = 0;  // of the frames from the first up to the last one's start
    bool ended = !clipped;
    for (;;) {
      const int rc = mpg123_framebyframe_next(handle);
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
      mpg123_frameinfo2 frame{};
      if (mpg123_info2(handle, &frame) != MPG123_OK || frame.rate <= 0) break;
      const int spf = mpg123_spf(handle);
      if (spf <= 0) break;
      if (frames->count == 0) {
        frames->first = frame;
        frames->minBitrate = frames->maxBitrate = frame.bitrate;
        firstAt = mpg123_framepos(handle);
      }
      spannedSamples = frames->samples;
      lastAt = mpg123_framepos(handle);
      ++frames->count;
      frames->samples += spf;
      frames->bitrateSum += frame.bitrate;
      frames->minBitrate = std::min(frames->minBitrate, frame.bitrate);
      frames->maxBitrate = std::max(frames->maxBitrate, frame.bitrate);
      if (frames->count > kSampledFrames) {
        ended = false;
        break;
      }
    }
    // The rest of the file holds frames like those seen, byte for byte of audio.
    if (!ended && lastAt > firstAt && info.st_size > firstAt)
      frames->samples = spannedSamples * (info.st_size - firstAt) / (lastAt - firstAt);
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return frames->count > 0;
}

QString VersionText(int version) {
  switch (version) {
    case MPG123_1_0: return QStringLiteral("1");
    case MPG123_2_0: return QStringLiteral("2");
    case MPG123_2_5: return QStringLiteral("2.5");
  }
  return QStringLiteral("?");
}

QString AudioText(const Frames& f) {
  static const char* const kLayers[] = {"?", "I", "II", "III"};
  const int layer = f.first.layer >= 1 && f.first.layer <= 3 ? f.first.layer : 0;
  const QString bitrate =
      f.minBitrate == f.maxBitrate
          ? QStringLiteral("%1 kbit/s").arg(f.minBitrate)
          : QStringLiteral("VBR, about %1 kbit/s").arg((f.bitrateSum + f.count / 2) / f.count);
  // Tenths of a second, rounded.
  const int64_t tenths = (f.samples * 10 + f.first.rate / 2) / f.first.rate;
  const QString duration = QStringLiteral("%1:%2.%3")
                               .arg(tenths / 600)
                               .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
                               .arg(tenths % 10);
  return QStringLiteral("MPEG %1 Layer %2, %3 Hz, %4, %5")
      .arg(VersionText(f.first.version), QLatin1String(kLayers[layer]))
      .arg(f.first.rate)
      .arg(bitrate, duration);
}

}  // namespace

FileInspection InspectMusicFile(const QString& path) {
  FileInspection result;
  const QByteArray native = platform::text::ToAnsi(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.text = QStringLiteral("could not be looked into");
    return result;
  }
  unsigned char start[kFileStartBytes];
  ssize_t got = 0;
  do {
    got = ::pread(fd, start, sizeof start, 0);
  } while (got < 0 && errno == EINTR);
  Frames frames;
  if (got > 0 && ReadFrames(fd, Id3v2Length(start, size_t(got)), &frames)) {
    result.audio = true;
    result.text = AudioText(frames);
  } else {
    const std::string what = DescribeFileStart(start, got > 0 ? size_t(got) : 0);
    result.text = QStringLiteral("no MPEG audio found (%1)").arg(QString::fromStdString(what));
  }
  ::close(fd);
  return result;
}
