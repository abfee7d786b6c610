// SPDX-License-Identifier: MIT
#include "talk/MemoryPcmSource.h"

#include <algorithm>
#include <cstring>

namespace talk {

// Copies the next whole frames and moves a sample position forward: with 5 stereo samples left, a
// large request gets 2 frames and later ones get 0.
long MemoryPcmSource::Read(int16_t* frames, long maxFrames) {
  const size_t channels = size_t(m_channels);
  const size_t left = (m_samples.size() - m_position) / channels;
  const size_t count = std::min(left, size_t(maxFrames > 0 ? maxFrames : 0));
  std::memcpy(frames, m_samples.data() + m_position, count * channels * sizeof(int16_t));
  m_position += count * channels;
  return long(count);
}

}  // namespace talk
