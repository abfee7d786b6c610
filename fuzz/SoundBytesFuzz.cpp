// SPDX-License-Identifier: MIT
// Arbitrary bytes through libsndfile's virtual I/O into our reading and measuring of what it
// hands back, and through our camera-ready check of ID3 and MPEG headers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/CameraReady.h"
#include "audio/EncodePass.h"
#include "audio/Loudness.h"
#include "audio/SoundReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const int64_t tag = audio::Id3TagLength(bytes);
  if (tag < 0) std::abort();
  const std::span<const uint8_t> after =
      static_cast<size_t>(tag) < size ? bytes.subspan(tag) : std::span<const uint8_t>();
  const audio::ReadyVerdict v = audio::CheckReadyBytes(bytes, after, static_cast<int64_t>(size));
  if (v.ready != v.why.empty()) std::abort();  // a verdict always says why it refuses
  if (v.ready && (v.sampleRate == 0 || v.kbps == 0 || tag == 0)) std::abort();

  audio::SoundReader reader;
  std::string error;
  if (!reader.OpenMemory(bytes, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (reader.channels() < 1 || reader.rate() < 1) std::abort();
  audio::LoudnessMeter meter(1, reader.rate(), true);
  std::vector<float> block(static_cast<size_t>(1024) * reader.channels()), mixed;
  int64_t total = 0;
  // Bounded: a tiny header may announce hours of audio.
  while (total < 4 * 1024 * 1024) {
    const int64_t got = reader.Read(block.data(), 1024);
    if (got <= 0) break;
    audio::MixDown(block.data(), got, reader.channels(), 1, 1.0, mixed);
    meter.Add(mixed.data(), got);
    total += got;
  }
  const double lufs = meter.IntegratedLufs();
  if (std::isnan(lufs)) std::abort();
  (void)reader.formatName();
  (void)reader.title();
  return 0;
}
