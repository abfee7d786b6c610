// SPDX-License-Identifier: MIT
// The per-user receive time-out: results of the three operations against a
// private store, including values that read back negative.
#include <gtest/gtest.h>
#include <QFile>

#include "http/ReceiveTimeout.h"
#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

using namespace http;
namespace reg = platform::registry;

namespace {

// Runs the time-out calls against a store private to each test and pins their codes: 0 for
// success, -1 for a store that cannot be read, -2 for no usable value and -4 for deleting what is
// not there. GetReceiveTimeout returns value and code through one int32_t, which is why
// ReadReceiveTimeout, with its separate output, is checked beside it. StoreRaw goes around
// SetReceiveTimeout to plant other types and sizes.
class ReceiveTimeoutTest : public ::testing::Test {
 protected:
  // Stores raw bytes under the value, as another program might.
  void StoreRaw(uint32_t type, const QByteArray& bytes) {
    reg::HKey key = nullptr;
    // Runs once for each table row on the same store, so it must also succeed when the key exists
    // already.
    ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(), QString::fromUtf16(kInternetSettingsKey), &key),
              reg::ErrorSuccess);
    ASSERT_EQ(reg::RegSetValueEx(key, QString::fromUtf16(kReceiveTimeoutValue), type,
                                 reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<uint32_t>(bytes.size())),
              reg::ErrorSuccess);
    reg::RegCloseKey(key);
  }
  PrivateRegistry m_registry;
};

TEST_F(ReceiveTimeoutTest, AbsentValue) {
  EXPECT_EQ(GetReceiveTimeout(), -2);
  uint32_t raw = 123;
  EXPECT_EQ(ReadReceiveTimeout(&raw), -2);
  EXPECT_EQ(raw, 123u) << "a failed read leaves the output alone";
  EXPECT_EQ(DeleteReceiveTimeout(), -4);
}

TEST_F(ReceiveTimeoutTest, SetThenGetThenDeleteTwice) {
  for (uint32_t v : {30000000u, 60000u, 0u, 2147483647u}) {
    ASSERT_EQ(SetReceiveTimeout(v), 0);
    EXPECT_EQ(GetReceiveTimeout(), static_cast<int32_t>(v));
  }
  EXPECT_EQ(DeleteReceiveTimeout(), 0);
  EXPECT_EQ(DeleteReceiveTimeout(), -4);
  EXPECT_EQ(GetReceiveTimeout(), -2);
}

TEST_F(ReceiveTimeoutTest, LargeValuesReadNegativeButTheRawReadTellsThemApart) {
  struct Case {
    uint32_t stored;
    int32_t reads;
  };
  // The first two rows read exactly like the codes for a damaged store and an absent value. Only
  // the 0 returned by ReadReceiveTimeout shows that a value was found.
  const Case cases[] = {{4294967295u, -1}, {4294967294u, -2}, {2147483648u, INT32_MIN}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetReceiveTimeout(c.stored), 0);
    EXPECT_EQ(GetReceiveTimeout(), c.reads) << c.stored;
    uint32_t raw = 0;
    EXPECT_EQ(ReadReceiveTimeout(&raw), 0) << c.stored;
    EXPECT_EQ(raw, c.stored);
  }
}

TEST_F(ReceiveTimeoutTest, ValuesOfOtherTypesAndSizes) {
  struct Case {
    uint32_t type;
    QByteArray bytes;
    int32_t reads;
  };
  // The type plays no part. Up to four bytes are read lowest first, with missing ones as zero: 10
  // 27 00 00 is 0x2710, or 10000, and no bytes give 0. A fifth byte fails the read even when it is
  // zero.
  const Case cases[] = {
      {reg::RegBinary, QByteArray("\x10\x27\x00\x00", 4), 10000},
      {reg::RegSz, QByteArray("9\0\0\0", 4), 0x39},
      {reg::RegBinary, QByteArray("\x01\x02", 2), 0x0201},
      {reg::RegBinary, QByteArray(), 0},
      {reg::RegBinary, QByteArray("\x10\x27\x00\x00\x00", 5), -2},
      {reg::RegSz, QByteArray("6\0000\0000\0000\0000\0\0\0", 12), -2},
  };
  for (const Case& c : cases) {
    StoreRaw(c.type, c.bytes);
    EXPECT_EQ(GetReceiveTimeout(), c.reads) << c.bytes.toHex().constData();
  }
}

TEST_F(ReceiveTimeoutTest, EveryOperationCreatesTheKeyPath) {
  using Op = int32_t (*)();
  const Op ops[] = {&GetReceiveTimeout, &DeleteReceiveTimeout};
  for (Op op : ops) {
    // Each operation needs a store file that does not exist yet, since the one before has created
    // its own.
    PrivateRegistry fresh;
    ASSERT_FALSE(QFile::exists(fresh.path()));
    op();
    QFile f(fresh.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line feed at the end makes sure the path stops here and is not merely the start of a
    // longer one.
    EXPECT_TRUE(f.readAll().contains(
        "key Software\\Microsoft\\Windows\\CurrentVersion\\Internet%20Settings\n"));
  }
}

TEST_F(ReceiveTimeoutTest, ADamagedStoreFailsAtTheKey) {
  QFile f(m_registry.path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a store\n");
  f.close();
  // The damage is met before the value is looked for, hence -1 and not the -2 or -4 of an empty
  // store.
  EXPECT_EQ(GetReceiveTimeout(), -1);
  EXPECT_EQ(SetReceiveTimeout(5), -1);
  EXPECT_EQ(DeleteReceiveTimeout(), -1);
  uint32_t raw = 0;
  EXPECT_EQ(ReadReceiveTimeout(&raw), -1);
}

}  // namespace
