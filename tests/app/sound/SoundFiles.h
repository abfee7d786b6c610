// SPDX-License-Identifier: MIT
#pragma once
// A 16-bit mono PCM WAV of a tone, written by hand so that the test owns every byte it feeds in.
#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <cstdint>

namespace testdeskaudio {

inline QByteArray ToneWav(double seconds, int rate = 22050, double hz = 440.0) {
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  QByteArray wav;
  const auto put32 = [&wav](uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    wav.append(b, 4);
  };
  const auto put16 = [&wav](uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    wav.append(b, 2);
  };
  wav.append("RIFF");
  put32(36 + frames * 2);
  wav.append("WAVEfmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  wav.append("data");
  put32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i)
    put16(static_cast<uint16_t>(
        static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate))));
  return wav;
}

}  // namespace testdeskaudio
