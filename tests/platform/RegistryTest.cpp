// SPDX-License-Identifier: MIT
// The registry store's values: types and sizes kept, lookups, key creation,
// and the file's place and mode.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QFile>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "tests/platform/PrivateRegistry.h"

using namespace platform::registry;

namespace {

// Runs the registry calls against a store file that the fixture keeps private. Its members are
// built before SetUp, so the private path is in place before the first key is created, and it is
// given back only after TearDown has closed the key. Tests write through m_key and often read
// through a second handle from Reopen, which shows that a value reached the shared store and not
// just the handle. Some look at the file itself, by parsing it or checking its mode.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software\\Sonvelle Test"), &m_key),
              ErrorSuccess);
  }
  void TearDown() override {
    if (m_key) RegCloseKey(m_key);
  }
  // A second handle, as another caller would open it.
  HKey Reopen(const QString& path) {
    HKey key = nullptr;
    // The assertion is non-fatal because a fatal one returns without a value, which this
    // function's return type does not allow.
    EXPECT_EQ(RegCreateKey(CurrentUser(), path, &key), ErrorSuccess);
    return key;
  }

  PrivateRegistry m_registry;
  HKey m_key = nullptr;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  struct Case {
    const char16_t* name;
    uint32_t type;
    QByteArray data;
  };
  // Lengths are given explicitly so that bytes after an embedded NUL count too. The first case is
  // 60000 as a dword, low byte first: 0xEA60 becomes 60 ea 00 00.
  const Case cases[] = {
      {u"dword", RegDword, QByteArray("\x60\xea\x00\x00", 4)},
      {u"all ones", RegDword, QByteArray("\xff\xff\xff\xff", 4)},
      {u"binary with NUL and blanks", RegBinary, QByteArray("a \0 %\n\xfe", 7)},
      {u"empty binary", RegBinary, QByteArray()},
      {u"text", RegSz, QByteArray("h\0i\0\0\0", 6)},
      {u"long", RegBinary, QByteArray(5000, '\x5a')},
      {u"Zeit\u00fcberschreitung %20 \\ name", RegDword, QByteArray("\x01\x02\x03\x04", 4)},
      {u"", RegSz, QByteArray("d\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    ASSERT_EQ(RegSetValueEx(m_key, name, c.type, reinterpret_cast<const uint8_t*>(c.data.data()),
                            c.data.size()),
              ErrorSuccess)
        << name.toStdString();
  }
  HKey other = Reopen(QStringLiteral("Software\\Sonvelle Test"));
  // Reading starts after all the writes, so a value damaged by a later write is noticed too.
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    // The buffer has to hold the longest value, 5000 bytes.
    uint8_t buffer[6000];
    uint32_t size = sizeof buffer;
    uint32_t type = 99;
    ASSERT_EQ(RegQueryValueEx(other, name, &type, buffer, &size), ErrorSuccess)
        << name.toStdString();
    EXPECT_EQ(type, c.type) << name.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), size), c.data) << name.toStdString();
  }
  RegCloseKey(other);
}

TEST_F(RegistryTest, QueryAnswersForMissingValuesAndSmallBuffers) {
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(RegSetValueEx(m_key, QStringLiteral("six"), RegBinary, six, 6), ErrorSuccess);

  uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  uint32_t size = 4;
  EXPECT_EQ(RegQueryValueEx(m_key, QStringLiteral("six"), nullptr, buffer, &size), ErrorMoreData);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buffer[0], 0xAA) << "a buffer that is too small is not written";

  size = 0;
  EXPECT_EQ(RegQueryValueEx(m_key, QStringLiteral("six"), nullptr, nullptr, &size), ErrorSuccess);
  EXPECT_EQ(size, 6u) << "asking for the size alone";

  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(m_key, QStringLiteral("missing"), nullptr, buffer, &size),
            ErrorFileNotFound);
  EXPECT_EQ(RegDeleteValue(m_key, QStringLiteral("missing")), ErrorFileNotFound);
}

TEST_F(RegistryTest, NamesAndKeysIgnoreLetterCase) {
  const uint8_t v[4] = {7, 0, 0, 0};
  ASSERT_EQ(RegSetValueEx(m_key, QStringLiteral("ReceiveTimeout"), RegDword, v, 4), ErrorSuccess);
  // Leading, doubled and trailing backslashes are ignored along with letter case, so this path
  // names the key that SetUp created.
  HKey other = Reopen(QStringLiteral("\\SOFTWARE\\\\sonvelle test\\"));
  uint8_t out[4] = {};
  uint32_t size = 4;
  EXPECT_EQ(RegQueryValueEx(other, QStringLiteral("receivetimeout"), nullptr, out, &size),
            ErrorSuccess);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(RegDeleteValue(other, QStringLiteral("RECEIVETIMEOUT")), ErrorSuccess);
  // The deletion went through the other handle, yet m_key sees it too.
  EXPECT_EQ(RegQueryValueEx(m_key, QStringLiteral("ReceiveTimeout"), nullptr, out, &size),
            ErrorFileNotFound);
  RegCloseKey(other);
}

TEST_F(RegistryTest, CreatedKeysArePersistedWithTheirParents) {
  // Only the deepest key is asked for; its parents A and A\B have to come from the same call.
  HKey deep = Reopen(QStringLiteral("A\\B\\C"));
  RegCloseKey(deep);
  QFile file(m_registry.path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  platform::registry::store::Store store;
  ASSERT_TRUE(platform::registry::store::Parse(file.readAll(), &store));
  for (const char* key : {"A", "a\\b", "A\\B\\C", "Software", "Software\\Sonvelle Test"})
    EXPECT_TRUE(store.HasKey(QString::fromLatin1(key))) << key;
  EXPECT_FALSE(store.HasKey(QStringLiteral("A\\B\\C\\D")));
}

TEST_F(RegistryTest, BadArgumentsAreRefused) {
  const uint8_t three[3] = {1, 2, 3};
  // A dword of three bytes is refused, and so is a null pointer with a length above zero.
  EXPECT_EQ(RegSetValueEx(m_key, QStringLiteral("d"), RegDword, three, 3), ErrorInvalidParameter);
  EXPECT_EQ(RegSetValueEx(m_key, QStringLiteral("d"), RegBinary, nullptr, 3),
            ErrorInvalidParameter);
  EXPECT_EQ(RegSetValueEx(nullptr, QStringLiteral("d"), RegBinary, three, 3), ErrorInvalidHandle);
  uint32_t size = 4;
  EXPECT_EQ(RegQueryValueEx(nullptr, QStringLiteral("d"), nullptr, nullptr, &size),
            ErrorInvalidHandle);
  EXPECT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("x"), nullptr), ErrorInvalidParameter);
  EXPECT_EQ(RegCloseKey(nullptr), ErrorInvalidHandle);
}

TEST_F(RegistryTest, FileIsPrivateToTheUserWhateverTheUmask) {
  // With an empty umask the file gets precisely the mode the store asks for, so a mode that is too
  // open cannot be hidden.
  const mode_t old = ::umask(0);
  const uint8_t v[4] = {1, 0, 0, 0};
  // The result is kept and checked later, since a fatal assertion here would leave the test with
  // the umask still changed.
  const long rc = RegSetValueEx(m_key, QStringLiteral("v"), RegDword, v, 4);
  ::umask(old);
  ASSERT_EQ(rc, ErrorSuccess);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(m_registry.path()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// This is a plain test because the fixture would set the variable that names the store file, and
// the config folder would not be used.
TEST(RegistryPlaceTest, FollowsTheUserConfigFolder) {
  QTemporaryDir home;
  ::unsetenv("SONVELLE_REGISTRY_FILE");
  ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
  HKey key = nullptr;
  // A non-fatal check lets the config variable be removed even if the call fails.
  EXPECT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("K"), &key), ErrorSuccess);
  RegCloseKey(key);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/sonvelle/registry")));
}

}  // namespace
