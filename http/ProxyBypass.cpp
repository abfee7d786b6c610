// SPDX-License-Identifier: MIT
// Whether a request skips the proxy: a host on an adapter's subnet, or one
// that matches a pattern of the bypass list. Nothing is cached between calls.
#include "http/ProxyBypass.h"

#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "platform/adapters.h"
#include "platform/text.h"

namespace http {

namespace {

// Maximal runs of characters other than the separator; no empty tokens.
QStringList SplitTokens(const QString& text, QChar separator) {
  return text.split(separator, Qt::SkipEmptyParts);
}

bool IsCSpace(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, an optional sign, decimal digits up to the first other character.
int32_t DecimalValue(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && IsCSpace(text[i].unicode())) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i].unicode() - u'0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturate like strtol
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Four numbers per text; missing parts count as 0 and parts after the fourth are ignored.
void FourParts(const QString& text, int32_t parts[4]) {
  const QStringList tokens = SplitTokens(text, u'.');
  for (int i = 0; i < 4; ++i) parts[i] = i < tokens.size() ? DecimalValue(tokens[i]) : 0;
}

}  // namespace

int32_t MatchBypassPattern(const QString& pattern, const QString& host) {
  qsizetype p = 0;
  for (const QString& piece : SplitTokens(pattern, u'*')) {
    const qsizetype at = host.indexOf(piece, p, Qt::CaseSensitive);
    if (at < 0) return -1;
    p = at + piece.size();
  }
  if (p == host.size()) return 0;
  return pattern.endsWith(u'*') ? 0 : -1;
}

int32_t IsSameSubnet(const QString& address, const QString& mask, const QString& host) {
  int32_t a[4], m[4], h[4];
  FourParts(address, a);
  FourParts(mask, m);
  FourParts(host, h);
  for (int i = 0; i < 4; ++i) {
    if ((uint32_t(h[i]) & uint32_t(m[i])) != (uint32_t(a[i]) & uint32_t(m[i]))) return 0;
  }
  return 1;
}

int32_t IsOnLocalSubnet(const QString& host) {
  using namespace platform::adapters;
  uint32_t size = kOneAdapterBytes;
  auto* buffer = static_cast<AdapterInfo*>(std::malloc(size));
  if (buffer == nullptr) return 0;
  if (GetAdaptersInfo(buffer, &size) == ErrorBufferOverflow) {
    std::free(buffer);
    buffer = static_cast<AdapterInfo*>(std::malloc(size));
    if (buffer == nullptr) return 0;
  }
  int32_t result = 0;
  if (GetAdaptersInfo(buffer, &size) == ErrorSuccess) {
    for (const AdapterInfo* a = buffer; a != nullptr && result == 0; a = a->next) {
      const char* address = a->ipAddressList.ipAddress.text;
      if (std::memcmp(address, "0.0.0.0", 8) == 0) continue;
      const QString addressText = platform::text::FromAnsi(address, sizeof(IpAddressString));
      const QString maskText =
          platform::text::FromAnsi(a->ipAddressList.ipMask.text, sizeof(IpAddressString));
      result = IsSameSubnet(addressText, maskText, host);
    }
  }
  std::free(buffer);
  return result;
}

int32_t ShouldBypassProxy(const QString& host, const QString* bypassList) {
  if (IsOnLocalSubnet(host) == 1) return 1;
  if (bypassList == nullptr) return 0;
  for (const QString& pattern : SplitTokens(*bypassList, u';')) {
    if (MatchBypassPattern(pattern, host) == 0) return 1;
  }
  return 0;
}

}  // namespace http
