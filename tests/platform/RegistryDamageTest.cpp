// SPDX-License-Identifier: MIT
// A damaged store file makes every operation fail with ErrorBadStore and is
// left exactly as it was, for the user to look at.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <set>
#include <string>

#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

using namespace platform::registry;

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

struct Damage {
  const char* what;
  QByteArray bytes;
};

const QByteArray kGood = "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 4 01000000\nend\n";

const Damage kDamages[] = {
    {"empty file", ""},
    {"random bytes", QByteArray("\x00\x13\xff garbage \x01", 14)},
    {"unknown format version", "SONVELLE-REGISTRY 2\nend\n"},
    {"cut before the end line", "SONVELLE-REGISTRY 1\nkey Software\n"},
    {"cut inside a line", "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 4 0100"},
    {"last line without line feed", "SONVELLE-REGISTRY 1\nend"},
    {"odd hex", "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 3 abc\nend\n"},
    {"upper-case hex", "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 3 AB\nend\n"},
    {"dword of three bytes", "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 4 010000\nend\n"},
    {"value of a missing key", "SONVELLE-REGISTRY 1\nvalue Software v 4 01000000\nend\n"},
    {"same value twice",
     "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v 4 01000000\nvalue Software V 4 "
     "02000000\nend\n"},
    {"bad escape", "SONVELLE-REGISTRY 1\nkey Soft%zzware\nend\n"},
    {"unknown record", "SONVELLE-REGISTRY 1\nkey Software\nlink Software\nend\n"},
    {"text after the end", kGood + "key Other\n"},
    {"type not a number", "SONVELLE-REGISTRY 1\nkey Software\nvalue Software v x 01000000\nend\n"},
};

TEST(RegistryDamageTest, EveryOperationFailsAndTheFileStaysByteForByte) {
  for (const Damage& d : kDamages) {
    PrivateRegistry registry;
    WriteFile(registry.path(), d.bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(registry.path()).constData(), 0640), 0);

    HKey key = nullptr;
    EXPECT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software"), &key), ErrorBadStore)
        << d.what;
    EXPECT_EQ(key, nullptr) << d.what;
    HKey root = CurrentUser();
    const uint8_t v[4] = {2, 0, 0, 0};
    uint8_t out[4];
    uint32_t size = 4;
    EXPECT_EQ(RegSetValueEx(root, QStringLiteral("v"), RegDword, v, 4), ErrorBadStore) << d.what;
    EXPECT_EQ(RegQueryValueEx(root, QStringLiteral("v"), nullptr, out, &size), ErrorBadStore)
        << d.what;
    EXPECT_EQ(RegDeleteValue(root, QStringLiteral("v")), ErrorBadStore) << d.what;

    EXPECT_EQ(ReadFile(registry.path()), d.bytes) << d.what;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(registry.path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << d.what << ": the file was replaced";
  }
}

// The same file, undamaged, is accepted: the failures above come from the damage.
TEST(RegistryDamageTest, TheUndamagedFormIsRead) {
  PrivateRegistry registry;
  WriteFile(registry.path(), kGood);
  HKey key = nullptr;
  ASSERT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("software"), &key), ErrorSuccess);
  uint8_t out[4] = {};
  uint32_t size = 4;
  EXPECT_EQ(RegQueryValueEx(key, QStringLiteral("V"), nullptr, out, &size), ErrorSuccess);
  EXPECT_EQ(out[0], 1);
  RegCloseKey(key);
}

// A store that cannot be read is not replaced. The store path is a link that leads back to
// itself, which no one can open, root included; a writer that took "cannot read" for
// "missing" would rename a fresh file over the link.
TEST(RegistryDamageTest, AnUnreadableFileIsNotReplaced) {
  PrivateRegistry registry;
  const QByteArray path = QFile::encodeName(registry.path());
  ASSERT_EQ(::symlink("registry", path.constData()), 0);
  ASSERT_EQ(QFileInfo(registry.path()).fileName(), QStringLiteral("registry"));
  const uint8_t v[4] = {2, 0, 0, 0};
  // A link that leads nowhere readable is named as such, and nothing is written.
  EXPECT_EQ(RegSetValueEx(CurrentUser(), QStringLiteral("v"), RegDword, v, 4),
            ErrorCantResolveFilename);
  HKey key = nullptr;
  EXPECT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software"), &key),
            ErrorCantResolveFilename);
  EXPECT_EQ(key, nullptr);
  struct stat info {};
  ASSERT_EQ(::lstat(path.constData(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the store was replaced";
  char target[64] = {};
  ASSERT_EQ(::readlink(path.constData(), target, sizeof target - 1), 8);
  EXPECT_STREQ(target, "registry");
  // Nothing was left beside it either: no temporary file, no lock of a file that cannot be.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(registry.folder().toStdString()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"registry"}));
}

}  // namespace
