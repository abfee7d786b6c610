// SPDX-License-Identifier: MIT
#pragma once
// A sound read in blocks through libsndfile, from a file or from bytes in memory.
#include <sndfile.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/DownMix.h"

namespace audio {

// Why the path cannot be read as a sound ("is a named pipe (FIFO)", ...) without opening it
// for reading, so a FIFO never blocks; empty when it is a regular file.
std::string RefuseNonRegular(const std::string& path);

class SoundReader {
 public:
  SoundReader() = default;
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;
  ~SoundReader();

  // On failure the error says what was found, without the file's name.
  bool Open(const std::string& path, std::string* error);
  bool OpenMemory(std::span<const uint8_t> bytes, std::string* error);

  // Reads up to `frames` interleaved frames; returns how many, 0 at the end, -1 on a damaged
  // stream (see error()).
  int64_t Read(float* interleaved, int64_t frames);

  int rate() const { return m_info.samplerate; }
  int channels() const { return m_info.channels; }
  int64_t headerFrames() const { return m_info.frames; }
  std::string formatName() const;       // "container / encoding"
  std::string title() const;            // from the tags; may be empty
  std::vector<Speaker> layout() const;  // from the file's channel map, else the default order
  const std::string& error() const { return m_error; }

 private:
  bool Opened(std::string* error);

  SNDFILE* m_file = nullptr;
  SF_INFO m_info{};
  int m_fd = -1;
  std::span<const uint8_t> m_memory;
  sf_count_t m_memoryAt = 0;
  std::string m_error;

  friend struct MemoryIo;
};

}  // namespace audio
