// SPDX-License-Identifier: MIT
#include "tests/talk/SoundCheck.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "talk/AacConfig.h"
#include "talk/GstStart.h"

namespace sonvelle::test {

std::vector<int16_t> Sweep(int rate, int channels, double seconds) {
  const long frames = long(seconds * rate);
  std::vector<int16_t> samples(size_t(frames * channels));
  const double low = 300, high = 3000, pi = 3.14159265358979;
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double phase = 2 * pi * (low * t + (high - low) * t * t / (2 * seconds));
    const double swell = 0.3 + 0.2 * std::sin(2 * pi * 1.3 * t);
    const auto value = int16_t(std::lround(32767 * swell * std::sin(phase)));
    for (int c = 0; c < channels; ++c) samples[size_t(i * channels + c)] = value;
  }
  return samples;
}

Likeness Compare(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                 long maxDelay) {
  Likeness best;
  // Below the lowest possible correlation of -1, so the first delay tried always replaces it.
  best.correlation = -2;
  const long n = long(reference.size()), m = long(decoded.size());
  for (long delay = -maxDelay; delay <= maxDelay; ++delay) {
    double sum = 0, energyA = 0, energyB = 0;
    for (long i = 0; i < n; ++i) {
      const long j = i + delay;
      // Samples without a partner are left out of the sum and of both energies. A sound cut short
      // can therefore still score near 1, and its length needs a check of its own.
      if (j < 0 || j >= m) continue;
      const double a = reference[size_t(i)], b = decoded[size_t(j)];
      sum += a * b;
      energyA += a * a;
      energyB += b * b;
    }
    // Dividing by both energies makes the score independent of loudness. Silence on either side
    // scores 0 instead of dividing by zero.
    const double correlation = energyA > 0 && energyB > 0 ? sum / std::sqrt(energyA * energyB) : 0;
    if (correlation > best.correlation) best = {correlation, delay};
  }
  return best;
}

std::vector<int16_t> DecodeG711(bool alaw, const std::vector<uint8_t>& payload, int rate) {
  std::string error;
  if (!talk::StartGstreamer(&error)) return {};
  // Bare G.711 bytes carry no header, so the caps must state the encoding, rate and channel.
  // sync=false hands samples over as soon as they are decoded, not at playback speed.
  const std::string description =
      std::string("appsrc name=in caps=") + (alaw ? "audio/x-alaw" : "audio/x-mulaw") +
      ",rate=" + std::to_string(rate) + ",channels=1 ! " + (alaw ? "alawdec" : "mulawdec") +
      " ! audio/x-raw,format=S16LE ! appsink name=out sync=false";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (pipeline == nullptr) return {};
  GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, payload.size(), nullptr);
  gst_buffer_fill(buffer, 0, payload.data(), payload.size());
  // The push takes over the buffer's reference, so it is not released here. The end of stream
  // after it lets the pull loop below finish.
  gst_app_src_push_buffer(GST_APP_SRC(in), buffer);
  gst_app_src_end_of_stream(GST_APP_SRC(in));
  std::vector<int16_t> samples;
  // A null sample ends the loop: at the end of the stream, or after 5 s without a sample.
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 5 * GST_SECOND)) {
    GstMapInfo map;
    GstBuffer* got = gst_sample_get_buffer(sample);
    if (gst_buffer_map(got, &map, GST_MAP_READ)) {
      const auto* data = reinterpret_cast<const int16_t*>(map.data);
      samples.insert(samples.end(), data, data + map.size / 2);
      gst_buffer_unmap(got, &map);
    }
    gst_sample_unref(sample);
  }
  gst_object_unref(in);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return samples;
}

std::string AdtsFrames(const std::vector<std::vector<uint8_t>>& units, int rate, int channels) {
  const std::string config = talk::AacLcConfig(rate, channels);
  // Takes the four bits that follow the five-bit object type, which holds for a config of four hex
  // digits: 0x1408 >> 7 is 40, and 40 & 15 gives index 8.
  const int index = config.empty() ? 0 : int((std::strtoul(config.c_str(), nullptr, 16) >> 7) & 15);
  std::string adts;
  for (const std::vector<uint8_t>& unit : units) {
    // The ADTS length counts its own 7 header bytes and is spread over three of them. A unit of
    // 293 bytes gives 300: 0 in the top bits, 37 in the middle byte, and 4 in the low three bits.
    const size_t length = unit.size() + 7;
    const uint8_t header[7] = {0xff,
                               0xf1,
                               uint8_t((1 << 6) | (index << 2) | (channels >> 2)),
                               uint8_t(((channels & 3) << 6) | (length >> 11)),
                               uint8_t((length >> 3) & 0xff),
                               uint8_t(((length & 7) << 5) | 0x1f),
                               0xfc};
    adts.append(reinterpret_cast<const char*>(header), 7);
    adts.append(unit.begin(), unit.end());
  }
  return adts;
}

std::vector<int16_t> DecodeAdts(const std::string& adts, int rate, std::string* error) {
  char folder[] = "/tmp/sonvelle-adts-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    *error = "no temporary folder";
    return {};
  }
  const std::string in = std::string(folder) + "/in.aac", out = std::string(folder) + "/out.raw";
  std::ofstream(in, std::ios::binary) << adts;
  const std::string command = "ffmpeg -nostdin -v error -y -f aac -i " + in +
                              " -f s16le -ac 1 -ar " + std::to_string(rate) + " " + out;
  const int status = std::system(command.c_str());
  std::ifstream file(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The files go first because rmdir removes only an empty folder, and all of it comes before the
  // status check so that a failed run is tidied up too.
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(folder);
  if (status != 0) {
    *error = "ffmpeg failed: " + std::to_string(status);
    return {};
  }
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy(bytes.data(), bytes.data() + samples.size() * 2,
            reinterpret_cast<char*>(samples.data()));
  return samples;
}

std::vector<std::vector<uint8_t>> AacUnits(const uint8_t* payload, size_t size) {
  std::vector<std::vector<uint8_t>> units;
  if (size < 2) return units;
  // The first two bytes give the header length in bits, rounded up to bytes: one 16-bit header
  // gives (16 + 7) / 8 = 2, so the data starts at byte 4.
  const size_t headerBytes = ((size_t(payload[0]) << 8 | payload[1]) + 7) / 8;
  size_t data = 2 + headerBytes;
  for (size_t at = 2; at + 2 <= 2 + headerBytes && data <= size; at += 2) {
    const size_t length = (size_t(payload[at]) << 8 | payload[at + 1]) >> 3;
    // A unit that would run past the payload ends the list; the units before it are kept.
    if (data + length > size) break;
    units.emplace_back(payload + data, payload + data + length);
    data += length;
  }
  return units;
}

}  // namespace sonvelle::test
