// SPDX-License-Identifier: MIT
#include "talk/TalkCredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talk {

namespace {

constexpr size_t kMaxCredentialsBytes = 4096;

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The file's bytes are a secret: cleared before their memory goes back.
void Clear(std::string* text) {
  volatile char* bytes = text->data();
  for (size_t i = 0; i < text->size(); ++i) bytes[i] = 0;
  text->clear();
}

}  // namespace

bool ReadTalkCredentialsFile(const std::string& file, Credentials* out, std::string* why) {
  const std::string named = "the credentials file " + file;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *why = named + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string text;
  bool ok = false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = named + " is not a regular file";
  } else if (st.st_uid != geteuid()) {
    *why = named + " is not owned by this user";
  } else if ((st.st_mode & 077) != 0) {
    *why = named + " has mode " + ModeText(st.st_mode) +
           ", which lets others read it: make it mode 0600";
  } else if (st.st_size > static_cast<off_t>(kMaxCredentialsBytes)) {
    *why = named + " is larger than one line USER:PASSWORD";
  } else {
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = read(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) {
      *why = named + " cannot be read";
    } else {
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const size_t colon = text.find(':');
      if (colon == std::string::npos || colon == 0 ||
          text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos) {
        *why = named + " must hold one line USER:PASSWORD";
      } else {
        out->user = text.substr(0, colon);
        out->password = text.substr(colon + 1);
        ok = true;
      }
    }
  }
  Clear(&text);
  close(fd);
  return ok;
}

Credentials EnvironmentTalkCredentials() {
  Credentials c;
  if (const char* user = std::getenv(kRtspUserVariable)) c.user = user;
  if (const char* password = std::getenv(kRtspPasswordVariable)) c.password = password;
  return c;
}

bool LoadTalkCredentials(const std::string& file, Credentials* out, std::string* why) {
  if (file.empty()) {
    *out = EnvironmentTalkCredentials();
    return true;
  }
  return ReadTalkCredentialsFile(file, out, why);
}

}  // namespace talk
