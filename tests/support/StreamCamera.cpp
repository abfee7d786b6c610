// SPDX-License-Identifier: MIT
#include "tests/support/StreamCamera.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sonvelle::test {
namespace {

// Starts the simulator with its RTSP stream and reads back what it stored about talk sessions:
// requests, packets and sound. Paths come from the camera's storage folder, with one session-N
// folder per session under rtsp. Results are read from disk at the time of the call, so a later
// call can return more while the simulator is still writing. A file that cannot be opened reads as
// empty text, which the readers turn into an empty result rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads a little-endian number from its highest byte down: 40 1F 00 00 becomes 0x1F40, or 8000.
// The caller must have checked that the bytes exist. The cast to uint8_t keeps a byte of 0x80 or
// more from being sign-extended.
uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  // Empty cells in the middle are kept, but a trailing separator adds none: "a,,b" gives three
  // parts, "a," just one.
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

}  // namespace

// Names compare without regard to case and the first match wins. A missing header and one with an
// empty value look the same.
std::string StoredRtspRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

// Walks the RIFF chunks to the first data chunk and takes the first channel of 16-bit PCM. On
// failure *samples is left as it was, though *rate may already be set, so callers clear the
// samples themselves.
bool ReadWavSamples(const std::string& path, std::vector<int16_t>* samples, int* rate) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return false;
  int channels = 0;
  int bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = Le(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
      // Format tag 1 is plain PCM.
      if (Le(bytes, body, 2) != 1) return false;
      channels = static_cast<int>(Le(bytes, body + 2, 2));
      if (rate != nullptr) *rate = static_cast<int>(Le(bytes, body + 4, 4));
      bits = static_cast<int>(Le(bytes, body + 14, 2));
    } else if (id == "data") {
      // bits is still 0 if no fmt chunk came before the data, so that order is refused too.
      if (bits != 16 || channels < 1 || body + size > bytes.size()) return false;
      samples->clear();
      const size_t frame = 2 * static_cast<size_t>(channels);
      // Steps by whole frames: in stereo a frame is 4 bytes, so 8 bytes of data give 2 samples,
      // and a cut-off last frame is dropped.
      for (size_t s = body; s + frame <= body + size; s += frame)
        samples->push_back(static_cast<int16_t>(Le(bytes, s, 2)));
      return true;
    }
    // Chunks are padded to an even length: after a body of 5 bytes the next header starts 6 bytes
    // on.
    at = body + size + (size & 1);
  }
  return false;
}

StreamCamera::StreamCamera(std::vector<std::string> flags, std::vector<std::string> env)
    : m_process(
          [&flags] {
            // Added while m_process is being initialized, since its constructor already starts the
            // simulator with these flags.
            flags.insert(flags.begin(), "--rtsp");
            return flags;
          }(),
          std::move(env)) {}

std::string StreamCamera::Url(size_t index) const {
  // Camera() throws on a bad index; the check gives an empty URL instead, also when the simulator
  // did not start.
  return index < m_process.Count() ? m_process.Camera(index).rtsp : std::string();
}

uint16_t StreamCamera::RtspPort(size_t index) const {
  const std::string url = Url(index);
  const size_t colon = url.rfind(':');
  return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(url.c_str() + colon + 1));
}

std::vector<int> StreamCamera::Sessions(size_t index) const {
  std::vector<int> numbers;
  std::error_code ec;
  // With ec given, a missing rtsp folder yields no entries instead of an exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(m_process.StorageDir(index) + "/rtsp", ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.rfind("session-", 0) == 0)
      numbers.push_back(std::atoi(name.c_str() + 8));
  }
  // Directory order is unspecified; sorting the numbers puts session 10 after 9, which sorting the
  // names would not.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string StreamCamera::SessionDir(size_t index, int session) const {
  return m_process.StorageDir(index) + "/rtsp/session-" + std::to_string(session);
}

std::vector<StoredRtpPacket> StreamCamera::Packets(size_t index, int session) const {
  std::vector<StoredRtpPacket> packets;
  std::istringstream in(ReadFile(SessionDir(index, session) + "/packets.csv"));
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = Split(line, ',');
    // Skips a row without exactly six cells, such as one cut short.
    if (cells.size() != 6) continue;
    StoredRtpPacket packet;
    packet.arrivalNs = std::strtoll(cells[0].c_str(), nullptr, 10);
    packet.sequence = static_cast<uint32_t>(std::strtoul(cells[1].c_str(), nullptr, 10));
    packet.timestamp = static_cast<uint32_t>(std::strtoul(cells[2].c_str(), nullptr, 10));
    packet.payloadType = std::atoi(cells[3].c_str());
    // An SSRC uses all 32 bits, so a value like 4000000000 would not fit the int that atoi
    // returns.
    packet.ssrc = static_cast<uint32_t>(std::strtoul(cells[4].c_str(), nullptr, 10));
    packet.payloadBytes = std::strtoul(cells[5].c_str(), nullptr, 10);
    packets.push_back(packet);
  }
  return packets;
}

std::vector<int16_t> StreamCamera::Sound(size_t index, int session, int* rate) const {
  std::vector<int16_t> samples;
  if (!ReadWavSamples(SessionDir(index, session) + "/talk.wav", &samples, rate)) samples.clear();
  return samples;
}

std::string StreamCamera::Adts(size_t index, int session) const {
  return ReadFile(SessionDir(index, session) + "/talk.aac");
}

std::vector<StoredRtspRequest> StreamCamera::Requests(size_t index) const {
  std::vector<StoredRtspRequest> requests;
  std::istringstream in(ReadFile(m_process.StorageDir(index) + "/rtsp/requests.jsonl"));
  for (std::string line; std::getline(in, line);) {
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    // A line that does not parse as a JSON object comes out empty and is skipped.
    if (object.isEmpty()) continue;
    StoredRtspRequest request;
    request.connection = object["connection"].toInt();
    request.session = object["session"].toInt();
    request.method = object["method"].toString().toStdString();
    request.uri = object["uri"].toString().toStdString();
    request.status = object["status"].toInt();
    request.event = object["event"].toString().toStdString();
    // Headers are stored as [name, value] pairs, which keeps their order and any repeated names.
    for (const QJsonValue header : object["headers"].toArray())
      request.headers.emplace_back(header.toArray().at(0).toString().toStdString(),
                                   header.toArray().at(1).toString().toStdString());
    requests.push_back(request);
  }
  return requests;
}

}  // namespace sonvelle::test
