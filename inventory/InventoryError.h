// SPDX-License-Identifier: MIT
#pragma once
// Errors are values: a kind the caller can map to an exit status and a text for people.
#include <QString>

namespace inventory {

enum class ErrorKind {
  None,
  Invalid,    // a value that is not allowed (bad MAC, group name, port, line of an import)
  NotFound,   // a reference that names no camera
  Ambiguous,  // a name that two or more cameras share
  Exists,     // an add or rename that would make a second camera with the same key or name
  Damaged,    // the file is not an inventory at all (not JSON, newer version): left untouched
  Access,     // the file cannot be read or replaced (read-only, dangling link, I/O)
  Limit,      // too large, too many cameras
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  QString text;
  bool ok() const { return kind == ErrorKind::None; }
};

inline Error Fail(ErrorKind kind, const QString& text) { return Error{kind, text}; }

}  // namespace inventory
