// SPDX-License-Identifier: MIT
#include "cli/FileInspection.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "cli/FileStart.h"
#include "platform/text.h"

namespace {

// Opens a file, totals its MPEG audio frames and turns the totals into one line of text, or
// describes the file's first bytes when no frame is found. InspectMusicFile owns the descriptor
// and lends it to ReadFrames, which fills a Frames for AudioText. AudioText divides by count and
// by the first frame's rate, so it may run only after ReadFrames has returned true, which ensures
// that both are above zero.
struct Frames {
  int64_t count = 0;
  int64_t samples = 0;
  int64_t bitrateSum = 0;  // kbit/s, summed over the frames
  int minBitrate = 0;
  int maxBitrate = 0;
  mpg123_frameinfo2 first{};
};

// Walks the frame headers only, decoding nothing: libmpg123 finds and checks each frame.
bool ReadFrames(int fd, Frames* frames) {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return false;
  mpg123_param2(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open_fd(handle, fd) == MPG123_OK) {
    for (;;) {
      const int rc = mpg123_framebyframe_next(handle);
      // The end of the file and a damaged frame both end the walk here, and the frames counted so
      // far still make a result. MPG123_NEW_FORMAT comes with a valid frame, so it goes on.
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
      mpg123_frameinfo2 info{};
      if (mpg123_info2(handle, &info) != MPG123_OK || info.rate <= 0) break;
      const int spf = mpg123_spf(handle);
      if (spf <= 0) break;
      if (frames->count == 0) {
        frames->first = info;
        frames->minBitrate = frames->maxBitrate = info.bitrate;
      }
      ++frames->count;
      frames->samples += spf;
      frames->bitrateSum += info.bitrate;
      frames->minBitrate = std::min(frames->minBitrate, info.bitrate);
      frames->maxBitrate = std::max(frames->maxBitrate, info.bitrate);
    }
    // Leaves the descriptor open, as libmpg123 does not close one it was handed.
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
  // An unexpected layer falls back to index 0, "?", rather than reading past the table.
  const int layer = f.first.layer >= 1 && f.first.layer <= 3 ? f.first.layer : 0;
  const QString bitrate =
      f.minBitrate == f.maxBitrate
          ? QStringLiteral("%1 kbit/s").arg(f.minBitrate)
          : QStringLiteral("VBR, about %1 kbit/s").arg((f.bitrateSum + f.count / 2) / f.count);
  // Tenths of a second, rounded.
  const int64_t tenths = (f.samples * 10 + f.first.rate / 2) / f.first.rate;
  // 754 tenths give 754 / 600 = 1 minute, 75 % 60 = 15 seconds and 4 tenths: "1:15.4".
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
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.text = QStringLiteral("could not be looked into");
    return result;
  }
  unsigned char start[kFileStartBytes];
  ssize_t got = 0;
  do {
    // pread leaves the file position at 0, where ReadFrames has to start.
    got = ::pread(fd, start, sizeof start, 0);
  } while (got < 0 && errno == EINTR);
  Frames frames;
  if (got > 0 && ReadFrames(fd, &frames)) {
    result.audio = true;
    result.text = AudioText(frames);
  } else {
    // An empty file or a failed read is passed on as 0 bytes, so the unset buffer is not
    // described.
    const std::string what = DescribeFileStart(start, got > 0 ? size_t(got) : 0);
    result.text = QStringLiteral("no MPEG audio found (%1)").arg(QString::fromStdString(what));
  }
  ::close(fd);
  return result;
}
