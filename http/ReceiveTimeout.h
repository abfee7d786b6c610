// SPDX-License-Identifier: MIT
#pragma once
// The per-user receive time-out (milliseconds) that the HTTP service honours
// as its longest wait for response data.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/receive_timeout.h"

namespace http {

constexpr const char16_t* kInternetSettingsKey = platform::receive_timeout::kKeyPath;
constexpr const char16_t* kReceiveTimeoutValue = platform::receive_timeout::kValueName;

// The stored value; -1 when the key cannot be opened, -2 when the value cannot be read.
int32_t GetReceiveTimeout();
// 0 when written; -1 key, -3 write failed.
int32_t SetReceiveTimeout(uint32_t value);
// 0 when removed; -1 key, -4 removal failed (also when there was none).
int32_t DeleteReceiveTimeout();

// Beyond the three above: the read that tells a failure from a stored value
// that merely reads as negative. Returns 0 and the raw value, or the failure code.
int32_t ReadReceiveTimeout(uint32_t* value);

// The user's value exactly as stored, whatever its type and size, so that a
// replacement can be undone without turning it into something else or losing it.
// Saving joins the store's lease on the value: every upload running at once, in
// this process or another, gets the value the user had before the first of them.
struct SavedReceiveTimeout {
  enum class State { Unknown, Absent, Stored };
  State state = State::Unknown;  // Unknown: the store could not be read
  uint32_t type = 0;
  QByteArray data;
  QString lease;  // the holder this save took; empty for Unknown
  QString error;  // for Unknown: why the store failed, naming its path
};
SavedReceiveTimeout SaveReceiveTimeout();
// Leaves the lease; the last holder puts a Stored value back as it was and
// removes the value after an Absent save. An Unknown save changes nothing.
// 0, or -1 when the store could not be written.
int32_t RestoreReceiveTimeout(const SavedReceiveTimeout& saved);

}  // namespace http
