// SPDX-License-Identifier: MIT
#include "platform/credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wipe.h"

namespace platform {

namespace {
// Loads a user and password from a file or from two environment variables. The file is opened
// once, and its type, owner, mode and size are checked on that descriptor, so the file checked is
// the one read. The caller's pair is written only after the line has parsed; until then a failure
// sets just the reason.
constexpr size_t kMaxCredentialsBytes = 4096;
}

bool ReadCredentialsFile(const std::string& file, Credentials* out, std::string* why) {
  // O_NOFOLLOW refuses a symbolic link as the last path component; O_NONBLOCK keeps a named pipe
  // without a writer from blocking here before fstat can reject it.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *why = "the credentials file " + file + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string text;
  bool ok = false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "the credentials file " + file + " is not a regular file";
  } else if (st.st_uid != geteuid()) {
    *why = "the credentials file " + file + " is not owned by this user";
  } else if ((st.st_mode & 077) != 0) {
    // Any group or other bit leads here: 0644 & 077 leaves 044, while 0600 and 0400 leave 0.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *why = "the credentials file " + file + " has mode " + mode +
           " and may be read by others: make it mode 0600";
  } else if (st.st_size > static_cast<off_t>(kMaxCredentialsBytes)) {
    *why = "the credentials file " + file + " is larger than one line USER:PASSWORD";
  } else {
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = read(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) {
      *why = "the credentials file " + file + " cannot be read";
    } else {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // The first colon divides the pair, so ann:a:b gives user ann and password a:b. An empty
      // password passes, an empty user does not.
      const size_t colon = text.find(':');
      if (colon == std::string::npos || colon == 0 ||
          text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos) {
        *why = "the credentials file " + file + " must hold one line USER:PASSWORD";
      } else {
        out->user = text.substr(0, colon);
        out->password = text.substr(colon + 1);
        ok = true;
      }
    }
  }
  platform::Wipe(&text);
  close(fd);
  return ok;
}

Credentials EnvironmentCredentials(const char* userVariable, const char* passwordVariable) {
  Credentials c;
  if (const char* user = std::getenv(userVariable)) c.user = user;
  if (const char* password = std::getenv(passwordVariable)) c.password = password;
  return c;
}

}  // namespace platform
