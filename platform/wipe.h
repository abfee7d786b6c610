// SPDX-License-Identifier: MIT
#pragma once
// Zeroing of buffers that held credentials, before they are released; the compiler
// may not drop it as a dead store. A shared Qt buffer is left to its other holders
// (detaching it would only wipe a fresh copy).
#include <string.h>

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace platform {

inline void Wipe(std::string* text) {
  explicit_bzero(text->data(), text->capacity());
  text->clear();
}

inline void Wipe(std::vector<std::string>* texts) {
  for (std::string& text : *texts) Wipe(&text);
  texts->clear();
}

inline void Wipe(std::vector<char>* bytes) {
  explicit_bzero(bytes->data(), bytes->capacity());
  bytes->clear();
}

inline void Wipe(QByteArray* bytes) {
  if (bytes->isDetached()) explicit_bzero(bytes->data(), static_cast<size_t>(bytes->capacity()));
  bytes->clear();
}

inline void Wipe(QString* text) {
  if (text->isDetached())
    explicit_bzero(text->data(), static_cast<size_t>(text->capacity()) * sizeof(QChar));
  text->clear();
}

}  // namespace platform
