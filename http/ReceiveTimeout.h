#pragma once
// The per-user receive time-out (milliseconds) that the HTTP service honours
// as its longest wait for response data.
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

}  // namespace http
