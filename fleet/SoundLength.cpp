// SPDX-License-Identifier: MIT
#include "fleet/SoundLength.h"

#include <QFile>

namespace {

// Bitrates in kbit/s by index, for MPEG 1 and for MPEG 2/2.5, Layer III.
constexpr int kBitrates[2][16] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
constexpr int kRates[3] = {44100, 48000, 32000};

struct Frame {
  int bytes = 0;
  int samples = 0;
  int rate = 0;
};

// The frame whose header starts at p, or none (bytes 0).
Frame FrameAt(const unsigned char* p) {
  Frame frame;
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return frame;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layer = (p[1] >> 1) & 3;    // 1: Layer III
  const int bitrate = p[2] >> 4;
  const int rate = (p[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rate == 3) return frame;
  const bool mpeg1 = version == 3;
  frame.rate = kRates[rate] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  frame.samples = mpeg1 ? 1152 : 576;
  const int kbps = kBitrates[mpeg1 ? 0 : 1][bitrate];
  frame.bytes = frame.samples / 8 * kbps * 1000 / frame.rate + ((p[2] >> 1) & 1);
  return frame;
}

}  // namespace

int64_t Mp3LengthMs(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  constexpr qint64 kMaxBytes = 64 * 1024 * 1024;  // the most a camera takes
  const QByteArray data = file.read(kMaxBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
  qsizetype at = 0;
  if (data.size() >= 10 && data.startsWith("ID3")) {
    qsizetype tag = 0;
    for (int i = 6; i < 10; ++i) tag = (tag << 7) | (bytes[i] & 0x7f);
    at = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);
  }
  double seconds = 0;
  bool any = false;
  while (at + 4 <= data.size()) {
    const Frame frame = FrameAt(bytes + at);
    if (frame.bytes < 4) {
      ++at;  // junk between frames is skipped a byte at a time
      continue;
    }
    if (at + frame.bytes > data.size()) break;
    seconds += double(frame.samples) / frame.rate;
    any = true;
    at += frame.bytes;
  }
  return any ? int64_t(seconds * 1000 + 0.5) : -1;
}
