// SPDX-License-Identifier: MIT
#pragma once
// Whether a request should skip the proxy: hosts on a local adapter's subnet,
// or matching a ";"-separated list of "*" patterns.
#include <QString>
#include <cstdint>

namespace http {

// 1: connect directly; 0: use the proxy. bypassList may be absent.
int32_t ShouldBypassProxy(const QString& host, const QString* bypassList);
// 1 when the host lies in the subnet of an adapter; 0 otherwise or when the adapters cannot be
// listed.
int32_t IsOnLocalSubnet(const QString& host);
int32_t IsSameSubnet(const QString& address, const QString& mask, const QString& host);
// 0 when the host matches, -1 when not.
int32_t MatchBypassPattern(const QString& pattern, const QString& host);

}  // namespace http
