// SPDX-License-Identifier: MIT
// The floor: the same samples, mixed to mono, through libmp3lame alone at the same bitrate and
// output rate (its own built-in resampling), with nothing else done.
#include <lame/lame.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Reads a sound file block by block, averages its channels to mono and writes a constant-bitrate
// MP3 at 44100 Hz, as a baseline for the cost of encoding alone. The encoder's settings must all
// be made before lame_init_params, and the flush must follow the last block. It exits with 2 for
// wrong usage, 1 for a failure and 0 when the output is closed properly.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: encode-floor IN.wav OUT.mp3 KBPS\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
  FILE* out = std::fopen(argv[2], "wb");
  if (!in || !out) return 1;
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, info.samplerate);
  lame_set_out_samplerate(lame, 44100);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, std::atoi(argv[3]));
  if (lame_init_params(lame) < 0) return 1;
  const int block = 8192;
  std::vector<float> frames(static_cast<size_t>(block) * info.channels), mono(block);
  // LAME's worst case for one call, 1.25 bytes a sample plus 7200: 17440 bytes for 8192 samples.
  std::vector<unsigned char> mp3(block * 5 / 4 + 7200);
  for (;;) {
    const sf_count_t got = sf_readf_float(in, frames.data(), block);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0.0f;
      for (int c = 0; c < info.channels; ++c) sum += frames[i * info.channels + c];
      // Dividing by the channel count keeps the mix within the range of its inputs: 0.5 and -0.1
      // give 0.2.
      mono[i] = sum / info.channels;
    }
    const int n =
        lame_encode_buffer_ieee_float(lame, mono.data(), mono.data(), static_cast<int>(got),
                                      mp3.data(), static_cast<int>(mp3.size()));
    if (n < 0) return 1;
    std::fwrite(mp3.data(), 1, static_cast<size_t>(n), out);
  }
  // Brings out the samples LAME still holds back; without it the end of the sound would be lost.
  const int n = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
  if (n > 0) std::fwrite(mp3.data(), 1, static_cast<size_t>(n), out);
  lame_close(lame);
  sf_close(in);
  // Closing writes out what stdio still buffers, so a full disk may show only here.
  return std::fclose(out) == 0 ? 0 : 1;
}
