#pragma once
// The per-user receive time-out (milliseconds) that the HTTP service honours
// as its longest wait for response data.
#include <QByteArray>
#include <cstdint>

namespace http {

constexpr const char16_t* kInternetSettingsKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char16_t* kReceiveTimeoutValue = u"ReceiveTimeout";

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
struct SavedReceiveTimeout {
  enum class State { Unknown, Absent, Stored };
  State state = State::Unknown;  // Unknown: the store could not be read
  uint32_t type = 0;
  QByteArray data;
};
SavedReceiveTimeout SaveReceiveTimeout();
// Puts a Stored value back as it was and removes the value after an Absent
// save; an Unknown save changes nothing. 0, or the failing step's code (-1, -3, -4).
int32_t RestoreReceiveTimeout(const SavedReceiveTimeout& saved);

}  // namespace http
