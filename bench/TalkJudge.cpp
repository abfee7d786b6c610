// SPDX-License-Identifier: MIT
// The judge of bench/talk: writes the sound it sends, and reads what each simulated stream
// camera stored of its latest session (rtsp/requests.jsonl, packets.csv, talk.wav) to tell when
// the first packet arrived, how the packets were paced and how like the sent sound it is.
//   talk-judge sound OUT.wav SECONDS          a 48 kHz sound of tones that never repeat
//   talk-judge start START_NS CAMERA_DIR...   first packet of each camera after START_NS
//   talk-judge sound-check SENT CAMERA_DIR... pacing, timestamps and likeness of each
// Times are the wall clock (CLOCK_REALTIME): the simulator logs each PLAY in wall milliseconds
// and each packet in monotonic nanoseconds after that PLAY, so an arrival is known to 1 ms.
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/PcmPrepare.h"
#include "audio/SoundLibrary.h"
#include "tests/fleet/TalkSound.h"

namespace {

constexpr int kRate = 8000;            // every simulated talk track here is G.711 at 8 kHz
constexpr int kPacketSamples = 160;    // 20 ms
constexpr int kLagSearch = 800;        // the encoder's delay is far below 100 ms
constexpr int kLagWindow = 8 * kRate;  // the lag is found on the first seconds only

struct Packet {
  int64_t arrivalNs = 0;  // since the session's PLAY
  uint32_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t bytes = 0;
};

struct Session {
  int number = 0;
  int64_t playWallMs = -1;
  std::vector<Packet> packets;
  std::vector<int16_t> sound;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int LatestSession(const std::string& cameraDir) {
  int latest = 0;
  DIR* dir = opendir((cameraDir + "/rtsp").c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    int n = 0;
    if (std::sscanf(entry->d_name, "session-%d", &n) == 1) latest = std::max(latest, n);
  }
  closedir(dir);
  return latest;
}

// The wall time of the session's PLAY, from the request log (one JSON object a line).
int64_t PlayWallMs(const std::string& cameraDir, int session) {
  std::ifstream log(cameraDir + "/rtsp/requests.jsonl");
  const std::string wanted = "\"session\":" + std::to_string(session) + ",";
  for (std::string line; std::getline(log, line);) {
    if (line.find("\"method\":\"PLAY\"") == std::string::npos) continue;
    if (line.find(wanted) == std::string::npos) continue;
    return std::atoll(line.c_str() + line.find("\"atMs\":") + 7);
  }
  return -1;
}

std::vector<int16_t> WavSamples(const std::string& path) {
  const std::string bytes = Slurp(path);
  const size_t data = bytes.find("data");
  std::vector<int16_t> samples;
  if (data == std::string::npos || bytes.size() < data + 8) return samples;
  samples.resize((bytes.size() - data - 8) / 2);
  std::copy_n(bytes.data() + data + 8, samples.size() * 2, reinterpret_cast<char*>(samples.data()));
  return samples;
}

bool ReadSession(const std::string& cameraDir, bool withSound, Session* s) {
  s->number = LatestSession(cameraDir);
  if (s->number == 0) return false;
  s->playWallMs = PlayWallMs(cameraDir, s->number);
  const std::string dir = cameraDir + "/rtsp/session-" + std::to_string(s->number);
  std::ifstream csv(dir + "/packets.csv");
  std::string line;
  std::getline(csv, line);  // the header
  while (std::getline(csv, line)) {
    Packet p;
    long long arrival = 0;
    unsigned sequence = 0, timestamp = 0, type = 0, ssrc = 0, bytes = 0;
    if (std::sscanf(line.c_str(), "%lld,%u,%u,%u,%u,%u", &arrival, &sequence, &timestamp, &type,
                    &ssrc, &bytes) != 6)
      continue;
    p.arrivalNs = arrival;
    p.sequence = sequence;
    p.timestamp = timestamp;
    p.bytes = bytes;
    s->packets.push_back(p);
  }
  if (withSound) s->sound = WavSamples(dir + "/talk.wav");
  return s->playWallMs >= 0 && !s->packets.empty();
}

// G.711 mu-law, as the camera's decoder undoes it: the floor no G.711 path can pass.
int16_t MuLawRoundTrip(int16_t sample) {
  int value = sample;
  const int sign = value < 0 ? 0x80 : 0;
  if (value < 0) value = -value;
  value = std::min(value, 32635) + 0x84;
  int exponent = 7;
  for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (value >> (exponent + 3)) & 0x0f;
  const uint8_t code = static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
  const int e = (~code >> 4) & 0x07;
  const int m = ~code & 0x0f;
  const int magnitude = (((m << 3) + 0x84) << e) - 0x84;
  return static_cast<int16_t>((~code & 0x80) ? -magnitude : magnitude);
}

double CorrelationAt(const std::vector<int16_t>& a, const std::vector<int16_t>& b, long lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const long j = long(i) + lag;
    if (j < 0 || size_t(j) >= b.size()) continue;
    xy += double(a[i]) * b[size_t(j)];
    xx += double(a[i]) * a[i];
    yy += double(b[size_t(j)]) * b[size_t(j)];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1.0;
}

// Every factor-th sample, offset samples later, after a Hann-windowed sinc low-pass with its
// cut-off at 0.45 of the new rate: the judge's own resampler, independent of the encoder's.
std::vector<int16_t> Decimate(const std::vector<int16_t>& in, int factor, double offset) {
  const int half = 16 * factor;
  const double cutoff = 0.45 / factor;
  std::vector<double> taps(size_t(2 * half + 2));
  double sum = 0;
  for (int k = -half; k <= half + 1; ++k) {
    const double x = k - offset;
    const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
    const double window = std::fabs(x) > half + 1 ? 0 : 0.5 + 0.5 * std::cos(M_PI * x / (half + 1));
    taps[size_t(k + half)] = sinc * window;
    sum += sinc * window;
  }
  std::vector<int16_t> out;
  out.reserve(in.size() / size_t(factor) + 1);
  for (size_t i = 0; i < in.size(); i += size_t(factor)) {
    double acc = 0;
    for (int k = -half; k <= half + 1; ++k) {
      const long j = long(i) + k;
      if (j >= 0 && size_t(j) < in.size()) acc += taps[size_t(k + half)] * in[size_t(j)];
    }
    out.push_back(int16_t(std::clamp(std::lround(acc / sum), -32768L, 32767L)));
  }
  return out;
}

long BestLag(const std::vector<int16_t>& sent, const std::vector<int16_t>& stored) {
  const std::vector<int16_t> head(sent.begin(),
                                  sent.begin() + long(std::min<size_t>(sent.size(), kLagWindow)));
  long best = 0;
  double bestValue = -2;
  for (long lag = -kLagSearch; lag <= kLagSearch; ++lag) {
    const double value = CorrelationAt(head, stored, lag);
    if (value > bestValue) bestValue = value, best = lag;
  }
  return best;
}

int WriteSound(const char* path, double seconds) {
  // Tones of 0.25 s each whose pitch follows a pseudo-random walk between 200 and 2800 Hz, so a
  // shifted, cut or repeated stretch cannot pass for the sound.
  constexpr int rate = 48000;
  const size_t count = size_t(seconds * rate);
  std::vector<int16_t> samples(count);
  uint32_t state = 12345;
  double hz = 440, phase = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i % (rate / 4) == 0) {
      state = state * 1664525u + 1013904223u;
      hz = 200.0 + double(state >> 8) / double(1u << 24) * 2600.0;
    }
    phase += 2.0 * M_PI * hz / rate;
    samples[i] = int16_t(std::lround(9000.0 * std::sin(phase) + 3000.0 * std::sin(phase * 0.5)));
  }
  return sonvelle::test::WriteWav(path, samples, rate) ? 0 : 1;
}

int Start(int64_t startNs, int count, char** dirs) {
  std::vector<double> offsets;
  for (int i = 0; i < count; ++i) {
    Session s;
    if (!ReadSession(dirs[i], false, &s)) {
      std::printf("camera %s: no session with packets\n", dirs[i]);
      return 1;
    }
    offsets.push_back(double(s.playWallMs * 1'000'000 + s.packets[0].arrivalNs - startNs) / 1e6);
  }
  const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
  std::printf("first %.1f last %.1f spread %.1f\n", *low, *high, *high - *low);
  return 0;
}

int SoundCheck(const char* sentPath, int count, char** dirs) {
  audio::PcmOptions options;
  audio::PcmResult pcm;
  const std::string in = sentPath;
  sonvelle_prepare_pcm(&in, &options, &pcm);
  if (!pcm.ok || pcm.rate % kRate != 0) {
    std::printf("cannot prepare %s as the talk does: %s\n", sentPath, pcm.error.c_str());
    return 1;
  }
  // The encoder's resampler delays the sound by some fraction of a sample, which alone costs
  // correlation at the upper tones: the judge's reference is found at the best offset in steps
  // of an eighth of a prepared sample, on the first seconds, then made whole at that offset.
  const int factor = pcm.rate / kRate;
  const std::vector<int16_t> head(
      pcm.samples.begin(),
      pcm.samples.begin() +
          long(std::min<size_t>(pcm.samples.size(), size_t(kLagWindow) * factor)));
  std::vector<std::vector<int16_t>> heads;
  for (int step = 0; step < 8 * factor; ++step) heads.push_back(Decimate(head, factor, step / 8.0));
  const std::vector<int16_t>& sent = heads[0];
  std::map<int, std::vector<int16_t>> references;  // by step, as cameras mostly share one
  int failures = 0;
  double worstSpan = 0, worstAhead = 0, worstBehind = 0, worstGap = 0, worstLikeness = 2;
  long worstLength = 0;
  int stampFaults = 0;
  for (int i = 0; i < count; ++i) {
    Session s;
    if (!ReadSession(dirs[i], true, &s)) {
      std::printf("camera %s: no session with packets\n", dirs[i]);
      return 1;
    }
    const std::vector<Packet>& p = s.packets;
    // Lateness of each packet against its RTP time, from the first packet's arrival.
    double ahead = 0, behind = 0, gap = 0;
    int badStamps = 0, badSequence = 0;
    uint64_t samples = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      const double late = double(p[k].arrivalNs - p[0].arrivalNs) / 1e6 -
                          double(uint32_t(p[k].timestamp - p[0].timestamp)) * 1000.0 / kRate;
      ahead = std::min(ahead, late);
      behind = std::max(behind, late);
      if (k > 0) {
        gap = std::max(gap, double(p[k].arrivalNs - p[k - 1].arrivalNs) / 1e6);
        if (uint32_t(p[k].timestamp - p[0].timestamp) != samples) ++badStamps;
        if (uint16_t(p[k].sequence - p[k - 1].sequence) != 1) ++badSequence;
      }
      samples += p[k].bytes;
    }
    const double spanMs = double(p.back().arrivalNs - p[0].arrivalNs) / 1e6;
    const double rtpSpanMs = double(uint32_t(p.back().timestamp - p[0].timestamp)) * 1000.0 / kRate;
    const long coarse = BestLag(sent, s.sound);
    long lag = coarse;
    int bestStep = 0;
    double best = -2;
    for (int step = 0; step < 8 * factor; ++step)
      for (long l = coarse - 1; l <= coarse + 1; ++l)
        if (const double value = CorrelationAt(heads[size_t(step)], s.sound, l); value > best)
          best = value, lag = l, bestStep = step;
    const double offset = bestStep / 8.0;
    if (!references.count(bestStep)) references[bestStep] = Decimate(pcm.samples, factor, offset);
    const std::vector<int16_t>& reference = references[bestStep];
    const double likeness = CorrelationAt(reference, s.sound, lag);
    std::vector<int16_t> floor(reference.size());
    std::transform(reference.begin(), reference.end(), floor.begin(), MuLawRoundTrip);
    const double floorLikeness = CorrelationAt(floor, s.sound, lag);
    const long lengthDiff = long(s.sound.size()) - long(reference.size());
    const bool ok = std::fabs(spanMs - rtpSpanMs) <= 100 && gap <= 60 && badStamps == 0 &&
                    badSequence == 0 && samples == s.sound.size() &&
                    std::labs(lengthDiff) <= kPacketSamples && likeness > 0.99;
    failures += ok ? 0 : 1;
    if (std::fabs(spanMs - rtpSpanMs) > std::fabs(worstSpan)) worstSpan = spanMs - rtpSpanMs;
    worstAhead = std::min(worstAhead, ahead);
    worstBehind = std::max(worstBehind, behind);
    worstGap = std::max(worstGap, gap);
    worstLikeness = std::min(worstLikeness, likeness);
    if (std::labs(lengthDiff) > std::labs(worstLength)) worstLength = lengthDiff;
    stampFaults += badStamps + badSequence + (samples == s.sound.size() ? 0 : 1);
    std::printf(
        "camera %d: packets %zu, sound %.3f s (sent %.3f s, %+ld samples), arrival span %.1f ms "
        "for %.1f ms of RTP time (%+.1f), lateness %.1f..%+.1f ms, largest gap %.1f ms, "
        "timestamps off %d, sequence breaks %d, correlation %.5f (against the reference through "
        "G.711 %.5f) at %+.1f us%s\n",
        i + 1, p.size(), double(s.sound.size()) / kRate, double(reference.size()) / kRate,
        lengthDiff, spanMs, rtpSpanMs, spanMs - rtpSpanMs, ahead, behind, gap, badStamps,
        badSequence, likeness, floorLikeness, (double(lag) * factor - offset) * 1e6 / pcm.rate,
        ok ? "" : "  FAILS A GOAL");
  }
  std::printf(
      "all %d: arrival span against RTP time at worst %+.1f ms, lateness %.1f..%+.1f ms, largest "
      "gap %.1f ms, timestamp or sequence faults %d, length at worst %+ld samples, lowest "
      "correlation %.5f; %d camera(s) failing a goal\n",
      count, worstSpan, worstAhead, worstBehind, worstGap, stampFaults, worstLength, worstLikeness,
      failures);
  return failures == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sound" && argc == 4) return WriteSound(argv[2], std::atof(argv[3]));
  if (mode == "start" && argc > 3) return Start(std::atoll(argv[2]), argc - 3, argv + 3);
  if (mode == "sound-check" && argc > 3) return SoundCheck(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr,
               "usage: talk-judge sound OUT.wav SECONDS | start START_NS DIR... | "
               "sound-check SENT DIR...\n");
  return 2;
}
