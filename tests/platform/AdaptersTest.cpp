// SPDX-License-Identifier: MIT
// The adapter list: the size protocol and the records chained in the caller's buffer.
#include <gtest/gtest.h>
#include <QHostAddress>
#include <QNetworkInterface>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/adapters.h"

using namespace platform::adapters;

namespace {

// Exercises GetAdaptersInfo as callers use it: one call without enough room to learn the byte
// count, a second with a buffer of that size, then a walk along the next pointers from the first
// record to null. The later tests rely on what is checked here, that the count is a whole number
// of records. They also need the set of interfaces to stay the same between the two calls.
TEST(AdaptersTest, TooSmallABufferAsksForTheSizeNeeded) {
  uint32_t size = 0;
  AdapterInfo one;
  ASSERT_EQ(GetAdaptersInfo(&one, &size), ErrorBufferOverflow);
  EXPECT_GE(size, kOneAdapterBytes);
  EXPECT_EQ(size % sizeof(AdapterInfo), 0u);
  // A null buffer gets the overflow answer even when the size claims room for 64 adapters.
  uint32_t sizeNull = kOneAdapterBytes * 64;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &sizeNull), ErrorBufferOverflow);
  EXPECT_EQ(GetAdaptersInfo(&one, nullptr), ErrorInvalidParameter);
}

TEST(AdaptersTest, RecordsAreChainedInsideTheBufferAndLoopbackIsListed) {
  uint32_t size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ErrorBufferOverflow);
  // One record more than asked for, so the chain has to end by its null pointer and not by filling
  // the buffer.
  std::vector<AdapterInfo> buffer(size / sizeof(AdapterInfo) + 1);
  // The fill makes unwritten fields visible: a next pointer left alone would not be null, and a
  // text without its terminator would fail the search for a zero.
  std::memset(buffer.data(), 0xCD, buffer.size() * sizeof(AdapterInfo));
  uint32_t room = static_cast<uint32_t>(buffer.size() * sizeof(AdapterInfo));
  ASSERT_EQ(GetAdaptersInfo(buffer.data(), &room), ErrorSuccess);

  bool sawLoopback = false;
  int count = 0;
  for (const AdapterInfo* a = buffer.data(); a != nullptr; a = a->next) {
    // The range is checked before the record is read. The count catches a chain that loops, since
    // its records would all lie inside the buffer.
    ASSERT_GE(a, buffer.data());
    ASSERT_LT(a, buffer.data() + buffer.size());
    ASSERT_LT(++count, 1000);
    const IpAddressString& ip = a->ipAddressList.ipAddress;
    const IpAddressString& mask = a->ipAddressList.ipMask;
    // Must come before the texts are parsed or compared, as those calls read up to the zero byte.
    ASSERT_NE(std::memchr(ip.text, 0, sizeof ip.text), nullptr);
    ASSERT_NE(std::memchr(mask.text, 0, sizeof mask.text), nullptr);
    EXPECT_EQ(QHostAddress(QString::fromLatin1(ip.text)).protocol(), QAbstractSocket::IPv4Protocol)
        << ip.text;
    EXPECT_EQ(QHostAddress(QString::fromLatin1(mask.text)).protocol(),
              QAbstractSocket::IPv4Protocol)
        << mask.text;
    if (std::strcmp(ip.text, "127.0.0.1") == 0) {
      sawLoopback = true;
      EXPECT_STREQ(mask.text, "255.0.0.0");
    }
  }
  EXPECT_TRUE(sawLoopback);
}

// The records agree with an independent reading of the interfaces: every up adapter with an
// IPv4 address, under its name and index, with its first address, mask and hardware address.
TEST(AdaptersTest, RecordsAgreeWithTheToolkitsReadingOfTheInterfaces) {
  struct Expected {
    int index;
    std::string ip;
    std::string mask;
    QByteArray mac;
  };
  std::map<std::string, Expected> expected;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!(iface.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      // Interfaces without an IPv4 address get no entry, and the break below keeps just the first
      // one of the others.
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      // fromHex skips the colons, so "02:00:5e" becomes the three bytes 02 00 5e.
      expected[iface.name().toStdString()] = {
          iface.index(), entry.ip().toString().toStdString(),
          entry.netmask().toString().toStdString(),
          QByteArray::fromHex(iface.hardwareAddress().toLatin1())};
      break;
    }
  }
  uint32_t size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ErrorBufferOverflow);
  std::vector<AdapterInfo> buffer(size / sizeof(AdapterInfo));
  ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), ErrorSuccess);
  std::map<std::string, const AdapterInfo*> got;
  for (const AdapterInfo* a = buffer.data(); a != nullptr; a = a->next) got[a->adapterName] = a;
  // Equal counts, together with finding each expected name below, rule out an extra adapter as
  // well as a missing one.
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(got.count(name), 1u);
    const AdapterInfo* a = got[name];
    EXPECT_EQ(int(a->index), want.index);
    EXPECT_EQ(a->ipAddressList.ipAddress.text, want.ip);
    EXPECT_EQ(a->ipAddressList.ipMask.text, want.mask);
    // An adapter with length 0 gives an empty array, which matches an interface without a hardware
    // address.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a->address), int(a->addressLength)),
              want.mac);
  }
}

}  // namespace
