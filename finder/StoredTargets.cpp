// SPDX-License-Identifier: MIT
#include "finder/StoredTargets.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pelq {
namespace {

// Finds one string value in the text of the settings store and returns it as plain ASCII. The file
// is loaded into memory, checked for its first and last lines, then scanned line by line: a line
// is split at spaces, its names are percent-decoded and compared, and the hex data of the first
// match is converted. Failures come back as an empty string, so a caller can't tell a missing
// store from a damaged one.
constexpr char kHeader[] = "SONVELLE-REGISTRY 1\n";
constexpr char kEnd[] = "\nend\n";
constexpr uint32_t kRegSz = 1;
// Far beyond any real store; a larger file is not read.
constexpr size_t kMaxStoreBytes = 16u << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PercentDecode(const std::string& field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      *out += field[i];
      continue;
    }
    // The last index an escape needs is i + 2, so "%41" at the very end of a field still decodes
    // to "A", while "%4" fails the whole field.
    if (i + 2 >= field.size()) return false;
    const int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

// Names in the store compare without regard to ASCII case, as the store itself does.
bool SameName(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t space = line.find(' ', at);
    // On the last field space is npos, and substr cuts the huge count down to the rest of the
    // line. Two adjacent spaces give an empty field, which counts towards the five that
    // ReadStoredTargets requires.
    fields.push_back(line.substr(at, space - at));
    if (space == std::string::npos) return fields;
    at = space + 1;
  }
}

// UTF-16LE up to its NUL; only ASCII can name a target.
bool Utf16Ascii(const std::string& hex, std::string* out) {
  if (hex.size() % 4 != 0) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 4) {
    int digits[4];
    for (int k = 0; k < 4; ++k) {
      digits[k] = HexDigit(hex[i + static_cast<size_t>(k)]);
      if (digits[k] < 0) return false;
    }
    // The low byte comes first: "4100" gives 0x41 | 0x00 << 8, which is "A". Digits after a NUL
    // unit are never looked at.
    const int unit = (digits[0] << 4 | digits[1]) | (digits[2] << 4 | digits[3]) << 8;
    if (unit == 0) return true;
    if (unit > 0x7F) return false;
    *out += static_cast<char>(unit);
  }
  return true;
}

}  // namespace

std::string SettingsStorePath() {
  if (const char* path = std::getenv("SONVELLE_REGISTRY_FILE"); path != nullptr && *path != '\0')
    return path;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the home folder is used instead.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/sonvelle/registry";
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  } else {
    home = "/";
  }
  return home + "/.config/sonvelle/registry";
}

std::string ReadStoredTargets(const std::string& storeText) {
  // Only a file written whole counts; the store's writer replaces it by rename.
  if (!storeText.starts_with(kHeader) || !storeText.ends_with(kEnd)) return "";
  // sizeof counts the literal's NUL, so one less lands just after the header's line feed. That
  // line feed may also be the one that begins kEnd, so a store without values passes the check
  // above.
  size_t at = sizeof kHeader - 1;
  while (at < storeText.size()) {
    const size_t lineEnd = storeText.find('\n', at);
    const std::string line = storeText.substr(at, lineEnd - at);
    at = lineEnd == std::string::npos ? storeText.size() : lineEnd + 1;
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 5 || fields[0] != "value") continue;
    std::string key, name, text;
    if (!PercentDecode(fields[1], &key) || !PercentDecode(fields[2], &name)) continue;
    if (!SameName(key, kTargetsKey) || !SameName(name, kTargetsValue)) continue;
    // The first line with matching names decides: a wrong type or bad data ends the search, and a
    // later duplicate is not tried.
    if (fields[3] != std::to_string(kRegSz) || !Utf16Ascii(fields[4], &text)) return "";
    return text;
  }
  return "";
}

std::string ReadStoredTargetsFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Tested before the end-of-file check, so a last chunk that crossed the limit is also
    // rejected. The cleared text then fails the header check.
    if (n < 0 || text.size() > kMaxStoreBytes) {
      text.clear();
      break;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return ReadStoredTargets(text);
}

}  // namespace pelq
