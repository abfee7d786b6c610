// SPDX-License-Identifier: MIT
// The local IPv4 adapters, one record per interface that is up and has an
// IPv4 address, chained inside the caller's buffer.
#include "platform/adapters.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <cstring>

namespace platform::adapters {

namespace {

struct Found {
  QNetworkInterface iface;
  QNetworkAddressEntry entry;
};

// Loopback is not filtered out: an interface qualifies by being up and having an IPv4 address.
QList<Found> UpIpv4Adapters() {
  QList<Found> found;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!(iface.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      found.append({iface, entry});
      break;  // the first address stands for the adapter
    }
  }
  return found;
}

void CopyText(char* dest, size_t room, const QByteArray& text) {
  const size_t n = std::min(room - 1, static_cast<size_t>(text.size()));
  std::memcpy(dest, text.constData(), n);
  dest[n] = '\0';
}

void Fill(AdapterInfo* record, const Found& f, uint32_t comboIndex) {
  // Fields not assigned below, such as dhcpEnabled, haveWins and the lease times, stay zero.
  std::memset(record, 0, sizeof *record);
  record->comboIndex = comboIndex;
  CopyText(record->adapterName, sizeof record->adapterName, f.iface.name().toUtf8());
  CopyText(record->description, sizeof record->description, f.iface.humanReadableName().toUtf8());
  // fromHex skips the colons, so "00:1A:2B:3C:4D:5E" gives 6 bytes; an interface without a
  // hardware address gives length 0.
  const QByteArray mac = QByteArray::fromHex(f.iface.hardwareAddress().toLatin1());
  record->addressLength = static_cast<uint32_t>(std::min<qsizetype>(mac.size(), 8));
  std::memcpy(record->address, mac.constData(), record->addressLength);
  record->index = static_cast<uint32_t>(f.iface.index());
  // The number is Qt's InterfaceType value.
  record->type = static_cast<uint32_t>(f.iface.type());
  CopyText(record->ipAddressList.ipAddress.text, sizeof(IpAddressString),
           f.entry.ip().toString().toLatin1());
  CopyText(record->ipAddressList.ipMask.text, sizeof(IpAddressString),
           f.entry.netmask().toString().toLatin1());
  for (IpAddrEntry* e : {&record->gatewayList, &record->dhcpServer, &record->primaryWinsServer,
                         &record->secondaryWinsServer}) {
    CopyText(e->ipAddress.text, sizeof(IpAddressString), "0.0.0.0");
    CopyText(e->ipMask.text, sizeof(IpAddressString), "0.0.0.0");
  }
}

}  // namespace

uint32_t GetAdaptersInfo(AdapterInfo* buffer, uint32_t* sizeBytes) {
  if (sizeBytes == nullptr) return ErrorInvalidParameter;
  const QList<Found> found = UpIpv4Adapters();
  // Tested before the buffer, so a size query with no adapters leaves *sizeBytes untouched.
  if (found.isEmpty()) return ErrorNoData;
  const uint64_t needed = uint64_t(found.size()) * sizeof(AdapterInfo);
  if (needed > UINT32_MAX) return ErrorBufferOverflow;
  if (buffer == nullptr || *sizeBytes < needed) {
    *sizeBytes = static_cast<uint32_t>(needed);
    // Adapters are listed afresh on each call, so a retry with this size can fail again if one has
    // come up meanwhile.
    return ErrorBufferOverflow;
  }
  for (qsizetype i = 0; i < found.size(); ++i) {
    Fill(&buffer[i], found[i], static_cast<uint32_t>(i));
    // The links point into the caller's buffer, so a copy of it would still chain to the original
    // records.
    buffer[i].next = i + 1 < found.size() ? &buffer[i + 1] : nullptr;
  }
  return ErrorSuccess;
}

}  // namespace platform::adapters
