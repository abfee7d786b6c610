// SPDX-License-Identifier: MIT
// The info file is "name=value" lines from one table of the result's fields, plus the MP3's
// length and hash, which tell a whole entry from a damaged one.
#include "audio/PrepareCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <variant>
#include <vector>

#include "audio/AtomicFile.h"
#include "audio/ContentHash.h"
#include "platform/store/owned_file.h"
#include "platform/user_folders.h"

namespace audio {

namespace {

using Field =
    std::variant<std::string PrepareResult::*, int PrepareResult::*, double PrepareResult::*,
                 bool PrepareResult::*, int64_t PrepareResult::*>;
struct InfoField {
  const char* name;
  Field field;
};

const InfoField kInfoFields[] = {
    {"input-format", &PrepareResult::inputFormat},
    {"input-rate", &PrepareResult::inputRate},
    {"input-channels", &PrepareResult::inputChannels},
    {"input-seconds", &PrepareResult::inputSeconds},
    {"loudness-before", &PrepareResult::loudnessBefore},
    {"longest-seconds", &PrepareResult::longestSeconds},
    {"title", &PrepareResult::title},
    {"output-rate", &PrepareResult::outputRate},
    {"output-channels", &PrepareResult::outputChannels},
    {"output-seconds", &PrepareResult::outputSeconds},
    {"kbps", &PrepareResult::kbps},
    {"output-bytes", &PrepareResult::outputBytes},
    {"loudness-after", &PrepareResult::loudnessAfter},
    {"true-peak-after", &PrepareResult::truePeakAfter},
    {"gain-db", &PrepareResult::gainDb},
    {"limited", &PrepareResult::limited},
    {"silence-kept", &PrepareResult::silenceKept},
    {"trimmed", &PrepareResult::trimmed},
    {"used-as-is", &PrepareResult::usedAsIs},
    {"ready-levelled", &PrepareResult::readyLevelled},
    {"short-sound", &PrepareResult::shortSound},
    {"solo-channel", &PrepareResult::soloChannel},
    {"target-missed", &PrepareResult::targetMissed},
    {"shortfall-lu", &PrepareResult::shortfallLu},
};

std::string FileHash(const std::string& path, int64_t* size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (fd < 0) return {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {};
  }
  ContentHash hash;
  std::vector<uint8_t> buffer(1 << 16);
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) hash.Add(std::span(buffer.data(), static_cast<size_t>(n)));
  ::close(fd);
  if (n < 0) return {};
  *size = info.st_size;
  return hash.Hex();
}

std::string Write(const PrepareResult& r, const InfoField& f) {
  std::ostringstream out;
  out.precision(17);
  std::visit([&](auto member) { out << r.*member; }, f.field);
  return out.str();
}

bool Read(PrepareResult& r, const InfoField& f, const std::string& text) {
  std::istringstream in(text);
  bool ok = true;
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(r.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          r.*member = text;
        } else if constexpr (std::is_same_v<T, double>) {
          // -inf is written as "-inf", which streams do not read back.
          char* end = nullptr;
          r.*member = std::strtod(text.c_str(), &end);
          ok = !text.empty() && *end == '\0';
        } else {
          T value{};
          ok = static_cast<bool>(in >> value) && in.peek() == EOF;
          r.*member = value;
        }
      },
      f.field);
  return ok;
}

}  // namespace

std::string DefaultCacheFolder() {
  return platform::UserFilePath(platform::UserFolder::Cache, "sonvelle/prepared");
}

bool PrepareCache::Lookup(const std::string& key, PrepareResult* result, std::string* mp3) const {
  // What a stranger could put in the folder is never sent to a camera as ours.
  if (m_folder.empty() || !platform::owned_file::CheckFolder(m_folder).ok()) return false;
  // Read without blocking: a FIFO in an entry's place is no entry, never a hang.
  std::string infoText;
  if (!platform::owned_file::ReadWhole(InfoPath(key), 1 << 16, &infoText).ok()) return false;
  std::istringstream info(infoText);
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(info, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  PrepareResult r;
  for (const InfoField& f : kInfoFields) {
    const auto it = values.find(f.name);
    if (it == values.end() || !Read(r, f, it->second)) return false;
  }
  int64_t size = -1;
  const std::string hash = FileHash(Mp3Path(key), &size);
  if (hash.empty() || values["mp3-hash"] != hash || size != r.outputBytes) return false;
  *result = r;
  *mp3 = Mp3Path(key);
  return true;
}

void PrepareCache::Store(const std::string& key, const std::string& mp3,
                         const PrepareResult& result) const {
  if (m_folder.empty()) return;
  // The folder chain is made private to the user: what they played is nobody else's business.
  for (size_t at = 1; at != std::string::npos; at = m_folder.find('/', at + 1))
    ::mkdir(m_folder.substr(0, at).c_str(), 0700);
  ::mkdir(m_folder.c_str(), 0700);
  if (!platform::owned_file::CheckFolder(m_folder).ok()) return;
  int64_t size = -1;
  const std::string hash = FileHash(mp3, &size);
  if (hash.empty()) return;
  std::string error;
  if (!CopyFileAtomically(mp3, Mp3Path(key), &error)) return;
  std::string text;
  for (const InfoField& f : kInfoFields)
    text += std::string(f.name) + "=" + Write(result, f) + "\n";
  text += "mp3-hash=" + hash + "\n";
  // The info goes last: an entry is whole only once it names the MP3 beside it.
  platform::owned_file::ReplaceWhole(InfoPath(key), text, platform::owned_file::Mode::Usual);
}

}  // namespace audio
