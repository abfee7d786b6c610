// SPDX-License-Identifier: MIT
#pragma once
// Which speaker each channel feeds, and the matrices that mix them to what the camera plays:
// the ITU-R BS.775 down-mix (centre and surrounds at -3 dB, LFE left out), or one channel
// alone when the mix cancels.
#include <cstdint>
#include <vector>

namespace audio {

enum class Speaker { Left, Right, Centre, Lfe, LeftSurround, RightSurround, BackCentre, Other };

// The layout a file of this many channels has when it says nothing: the WAV/FLAC order
// (L R C LFE Ls Rs ...), or the Vorbis order (L C R Ls Rs LFE) for Ogg Vorbis and Opus.
std::vector<Speaker> DefaultLayout(int channels, bool vorbisOrder);
// From libsndfile's channel map (SF_CHANNEL_MAP_*); the default where the map says nothing.
std::vector<Speaker> LayoutFromMap(const std::vector<int>& map, bool vorbisOrder);
// libebur128's channel role for each speaker, so a file is measured as a meter reads it.
std::vector<int> LoudnessRoles(const std::vector<Speaker>& layout);

struct MixMatrix {
  int in = 0, out = 0;
  std::vector<float> k;  // out rows of in coefficients
  float At(int o, int i) const { return k[static_cast<size_t>(o * in + i)]; }
};

// outChannels 2: Lo = L + 0.707 C + 0.707 Ls, Ro likewise; 1: the mean of Lo and Ro (a single
// channel is passed as it is).
MixMatrix DownMixMatrix(const std::vector<Speaker>& layout, int outChannels);
// One input channel alone, to one output channel.
MixMatrix SoloMatrix(int inChannels, int channel);

// out (resized) = matrix x in, times gain, for interleaved frames.
void ApplyMix(const MixMatrix& m, const float* in, int64_t frames, double gain,
              std::vector<float>& out);

// A mix cancels when an output channel keeps less than a tenth of the power its inputs would
// give if they were unrelated (anti-phase channels); energies are sums of squares.
bool MixCancels(const MixMatrix& m, const std::vector<double>& inputEnergy,
                const std::vector<double>& outputEnergy);

}  // namespace audio
