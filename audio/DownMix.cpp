// SPDX-License-Identifier: MIT
// Unknown speakers go to both sides at -6 dB: heard, and never louder than a front channel.
#include "audio/DownMix.h"

#include <ebur128.h>
#include <sndfile.h>

namespace audio {

namespace {

// Turns a channel count or a channel map into a list of speakers, and that list into loudness
// roles or a matrix of mixing weights. ApplyMix then runs a matrix over interleaved frames, and
// MixCancels compares energies before and after a mix to tell whether channels wiped each other
// out. Matrices are stored one output row after another, and nothing is remembered between calls.
constexpr float kMinus3Db = 0.70710678f;
constexpr float kMinus6Db = 0.5f;
constexpr double kCancelRatio = 0.1;
constexpr double kAudibleEnergy = 1e-9;

using S = Speaker;
// Indexed by channel count minus one. With eight channels both surround pairs name the same two
// speakers, so a down-mix sums them on each side.
const std::vector<Speaker> kWavOrder[] = {
    {S::Centre},
    {S::Left, S::Right},
    {S::Left, S::Right, S::Centre},
    {S::Left, S::Right, S::LeftSurround, S::RightSurround},
    {S::Left, S::Right, S::Centre, S::LeftSurround, S::RightSurround},
    {S::Left, S::Right, S::Centre, S::Lfe, S::LeftSurround, S::RightSurround},
    {S::Left, S::Right, S::Centre, S::Lfe, S::BackCentre, S::LeftSurround, S::RightSurround},
    {S::Left, S::Right, S::Centre, S::Lfe, S::LeftSurround, S::RightSurround, S::LeftSurround,
     S::RightSurround},
};
// Needs as many rows as kWavOrder, whose size alone bounds the lookup in DefaultLayout.
const std::vector<Speaker> kVorbisOrder[] = {
    {S::Centre},
    {S::Left, S::Right},
    {S::Left, S::Centre, S::Right},
    {S::Left, S::Right, S::LeftSurround, S::RightSurround},
    {S::Left, S::Centre, S::Right, S::LeftSurround, S::RightSurround},
    {S::Left, S::Centre, S::Right, S::LeftSurround, S::RightSurround, S::Lfe},
    {S::Left, S::Centre, S::Right, S::LeftSurround, S::RightSurround, S::BackCentre, S::Lfe},
    {S::Left, S::Centre, S::Right, S::LeftSurround, S::RightSurround, S::LeftSurround,
     S::RightSurround, S::Lfe},
};

Speaker FromMap(int value) {
  switch (value) {
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER: return S::Centre;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return S::Left;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return S::Right;
    case SF_CHANNEL_MAP_LFE: return S::Lfe;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT: return S::LeftSurround;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT: return S::RightSurround;
    case SF_CHANNEL_MAP_REAR_CENTER: return S::BackCentre;
    default: return S::Other;
  }
}

// The stereo weights of one speaker: (to the left, to the right).
std::pair<float, float> StereoWeights(Speaker s) {
  switch (s) {
    case S::Left: return {1.0f, 0.0f};
    case S::Right: return {0.0f, 1.0f};
    case S::Centre: return {kMinus3Db, kMinus3Db};
    case S::Lfe: return {0.0f, 0.0f};
    case S::LeftSurround: return {kMinus3Db, 0.0f};
    case S::RightSurround: return {0.0f, kMinus3Db};
    case S::BackCentre:
    case S::Other: return {kMinus6Db, kMinus6Db};
  }
  return {0.0f, 0.0f};
}

}  // namespace

std::vector<Speaker> DefaultLayout(int channels, bool vorbisOrder) {
  const auto& table = vorbisOrder ? kVorbisOrder : kWavOrder;
  constexpr int kKnown = static_cast<int>(std::size(kWavOrder));
  if (channels >= 1 && channels <= kKnown) return table[channels - 1];
  std::vector<Speaker> layout = {S::Left, S::Right};
  // More channels than the tables know: 10 gives left, right and eight Other. The second resize
  // empties the list for a count of zero or less.
  layout.resize(static_cast<size_t>(std::max(channels, 2)), S::Other);
  layout.resize(static_cast<size_t>(std::max(channels, 0)));
  return layout;
}

std::vector<Speaker> LayoutFromMap(const std::vector<int>& map, bool vorbisOrder) {
  std::vector<Speaker> layout = DefaultLayout(static_cast<int>(map.size()), vorbisOrder);
  bool known = !map.empty();
  // One invalid entry discards the whole map; filling just that gap from the default could name
  // the same speaker twice.
  for (const int value : map) known = known && value != SF_CHANNEL_MAP_INVALID;
  if (!known) return layout;
  for (size_t c = 0; c < map.size(); ++c) layout[c] = FromMap(map[c]);
  return layout;
}

std::vector<int> LoudnessRoles(const std::vector<Speaker>& layout) {
  std::vector<int> roles;
  for (const Speaker s : layout) {
    switch (s) {
      case S::Left: roles.push_back(EBUR128_LEFT); break;
      case S::Right: roles.push_back(EBUR128_RIGHT); break;
      // The meter ignores this channel, as the down-mix does.
      case S::Lfe: roles.push_back(EBUR128_UNUSED); break;
      case S::LeftSurround: roles.push_back(EBUR128_LEFT_SURROUND); break;
      case S::RightSurround: roles.push_back(EBUR128_RIGHT_SURROUND); break;
      case S::BackCentre: roles.push_back(EBUR128_Mp180); break;
      case S::Centre:
      case S::Other: roles.push_back(EBUR128_CENTER); break;
    }
  }
  return roles;
}

MixMatrix DownMixMatrix(const std::vector<Speaker>& layout, int outChannels) {
  MixMatrix m;
  m.in = static_cast<int>(layout.size());
  m.out = outChannels;
  m.k.assign(static_cast<size_t>(m.in * m.out), 0.0f);
  // A lone channel goes out at full level whatever its speaker; the centre weight would cost it 3
  // dB.
  if (m.in == 1) {
    for (int o = 0; o < m.out; ++o) m.k[static_cast<size_t>(o)] = 1.0f;
    return m;
  }
  for (int i = 0; i < m.in; ++i) {
    const auto [left, right] = StereoWeights(layout[static_cast<size_t>(i)]);
    // For mono the centre gets 0.5 * (0.707 + 0.707) = 0.707 and the left 0.5. The other branch
    // writes exactly two rows, so outChannels must be 1 or 2.
    if (m.out == 1) {
      m.k[static_cast<size_t>(i)] = 0.5f * (left + right);
    } else {
      m.k[static_cast<size_t>(i)] = left;
      m.k[static_cast<size_t>(m.in + i)] = right;
    }
  }
  return m;
}

MixMatrix SoloMatrix(int inChannels, int channel) {
  MixMatrix m;
  m.in = inChannels;
  m.out = 1;
  m.k.assign(static_cast<size_t>(inChannels), 0.0f);
  // A channel out of range leaves every weight zero, which mixes to silence.
  if (channel >= 0 && channel < inChannels) m.k[static_cast<size_t>(channel)] = 1.0f;
  return m;
}

void ApplyMix(const MixMatrix& m, const float* in, int64_t frames, double gain,
              std::vector<float>& out) {
  // The loops below add to out, so it must start at zero, and in must not point into it.
  out.assign(static_cast<size_t>(frames * m.out), 0.0f);
  const float g = static_cast<float>(gain);
  for (int o = 0; o < m.out; ++o) {
    for (int i = 0; i < m.in; ++i) {
      const float k = m.At(o, i) * g;
      // Skipping a zero weight also keeps a NaN or infinity in an unused channel out of the sum,
      // as 0 * NaN is NaN.
      if (k == 0.0f) continue;
      for (int64_t f = 0; f < frames; ++f) out[f * m.out + o] += k * in[f * m.in + i];
    }
  }
}

bool MixCancels(const MixMatrix& m, const std::vector<double>& inputEnergy,
                const std::vector<double>& outputEnergy) {
  for (int o = 0; o < m.out; ++o) {
    // Two channels of energy 100 at weight 0.5 predict 0.25 * 100 * 2 = 50. An exact anti-phase
    // pair sums to 0, below the limit of 5, and so cancels.
    double unrelated = 0.0;
    for (int i = 0; i < m.in; ++i)
      unrelated += double{m.At(o, i)} * m.At(o, i) * inputEnergy[static_cast<size_t>(i)];
    // The floor keeps near-silence from being reported as cancelling.
    if (unrelated > kAudibleEnergy &&
        outputEnergy[static_cast<size_t>(o)] < kCancelRatio * unrelated)
      return true;
  }
  return false;
}

}  // namespace audio
