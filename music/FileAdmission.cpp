// SPDX-License-Identifier: MIT
// Whether a camera can take a music file: the size limit for every camera and
// the ID3 tag demanded by older firmware of two models.
#include "music/FileAdmission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

const char* const kTooLargeMessage = "This file is too large, please select other file";
const char* const kInvalidFormatMessage = "This file format is invalid, please select other file";

namespace {

constexpr Id3Row kId3Rows[] = {
    {"QVM-410T", 1.02},
    {"QVM-415T", 1.04},
};

constexpr unsigned char kId3Tag[4] = {'I', 'D', '3', 0};

// The decimal point is "." whatever the user's locale, as in camera firmware texts.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

AdmissionVerdict Refuse(Admission verdict, const char* message) {
  return {verdict, QString::fromLatin1(message)};
}

}  // namespace

std::span<const Id3Row> Id3Rows() { return kId3Rows; }

float FirmwareValue(const QString& firmware) {
  const QByteArray text = platform::text::ToAnsi(firmware);
  const locale_t c = CLocale();
  if (c == static_cast<locale_t>(0)) return 0.0f;
  return static_cast<float>(strtod_l(text.constData(), nullptr, c));
}

bool Id3RuleApplies(const QString& model, const QString& firmware) {
  for (const Id3Row& row : kId3Rows) {
    if (model == QLatin1String(row.model))
      return static_cast<double>(FirmwareValue(firmware)) <= row.firmwareAtMost;
  }
  return false;
}

AdmissionVerdict AdmitMusicFile(const QString& path, const QString& model,
                                const QString& firmware) {
  const bool id3Rule = Id3RuleApplies(model, firmware);
  const QByteArray nativePath = platform::text::ToAnsi(path);
  // Without waiting: a named pipe with no writer would otherwise hold the caller forever.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};  // admitted untested; the upload reports an unreadable file

  AdmissionVerdict verdict;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Length unknown: admitted untested like a file that cannot be opened.
  } else if (static_cast<int64_t>(info.st_size) > kMusicSizeLimit) {
    verdict = Refuse(Admission::TooLarge, kTooLargeMessage);
  } else if (id3Rule) {
    unsigned char head[4] = {0, 0, 0, 0};
    ssize_t got = 0;
    if (info.st_size >= 3) {
      do {
        got = ::pread(fd, head, 3, 0);
      } while (got < 0 && errno == EINTR);
    }
    if (got != 3 || std::memcmp(head, kId3Tag, sizeof kId3Tag) != 0)
      verdict = Refuse(Admission::InvalidFormat, kInvalidFormatMessage);
  }
  ::close(fd);
  return verdict;
}
