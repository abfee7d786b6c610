// SPDX-License-Identifier: MIT
// A store path that is a symbolic link: writes go through it to its target (the link
// stays a link, the lock stays beside it), and a link that leads nowhere fails clearly and
// is left alone.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

using namespace platform::registry;

namespace {

// Puts symbolic links where the store file is expected and checks what registry writes do to them.
// SetDword goes through the registry calls, while the small helpers look at the disk directly, so
// the links and the stored text are judged without the code under test. One test follows a chain
// of links to a real file; the other uses links that cannot be resolved and expects an error with
// the link unchanged.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QByteArray ReadLinkedFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool IsLink(const QString& path) {
  struct stat info;
  // lstat describes the link itself, where stat would follow it to the target.
  return ::lstat(Native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QByteArray LinkText(const QString& path) {
  char text[4096];
  const ssize_t n = ::readlink(Native(path).constData(), text, sizeof text);
  // readlink adds no terminator, so the count it returns sets the length.
  return n < 0 ? QByteArray() : QByteArray(text, n);
}

long SetDword(const QString& keyPath, uint32_t value) {
  HKey key = nullptr;
  const long opened = RegCreateKey(CurrentUser(), keyPath, &key);
  if (opened != ErrorSuccess) return opened;
  const long rc = RegSetValueEx(key, QStringLiteral("v"), RegDword,
                                reinterpret_cast<const uint8_t*>(&value), sizeof value);
  RegCloseKey(key);
  return rc;
}

TEST(RegistryLinkTest, WritesGoToTheTargetAndTheLinkStays) {
  PrivateRegistry registry;
  // A chain of two links, the second relative, as dotfile managers lay them out.
  const QString target = registry.folder() + QStringLiteral("/real/registry");
  const QString middle = registry.folder() + QStringLiteral("/middle");
  ASSERT_EQ(::mkdir(Native(registry.folder() + QStringLiteral("/real")).constData(), 0700), 0);
  ASSERT_EQ(::symlink("real/registry", Native(middle).constData()), 0);
  ASSERT_EQ(::symlink(Native(middle).constData(), Native(registry.path()).constData()), 0);

  {
    QFile store(target);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("SONVELLE-REGISTRY 1\nkey Other\nvalue Other kept 4 05000000\nend\n");
  }
  ASSERT_EQ(SetDword(QStringLiteral("Software\\Linked"), 7), ErrorSuccess);
  ASSERT_EQ(SetDword(QStringLiteral("Software\\Linked"), 9), ErrorSuccess);

  EXPECT_TRUE(IsLink(registry.path()));
  EXPECT_TRUE(IsLink(middle));
  EXPECT_EQ(LinkText(middle), "real/registry");
  const QByteArray stored = ReadLinkedFile(target);
  EXPECT_NE(stored.indexOf("value Software\\Linked v 4 09000000\n"), -1) << stored.constData();
  EXPECT_NE(stored.indexOf("value Other kept 4 05000000\n"), -1) << stored.constData();
  // Nothing but the links and the lock beside the named path, and the target alone in its
  // folder: no temporary file left beside either, and no lock made where a link points.
  const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
  EXPECT_EQ(QDir(registry.folder()).entryList(all),
            (QStringList{"middle", "real", "registry", "registry.lock"}));
  EXPECT_EQ(QDir(registry.folder() + QStringLiteral("/real")).entryList(all),
            (QStringList{"registry"}));
  struct stat info;
  ASSERT_EQ(::stat(Native(target).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  HKey key = nullptr;
  ASSERT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software\\Linked"), &key), ErrorSuccess);
  uint32_t value = 0, bytes = sizeof value, type = 0;
  EXPECT_EQ(
      RegQueryValueEx(key, QStringLiteral("v"), &type, reinterpret_cast<uint8_t*>(&value), &bytes),
      ErrorSuccess);
  EXPECT_EQ(value, 9u);
  RegCloseKey(key);
}

TEST(RegistryLinkTest, LinksThatLeadNowhereFailAndStayLinks) {
  struct Case {
    const char* what;
    const char* linkText;  // relative to the store's folder
  };
  // The store file is itself named registry, so the link text of the last case points back at the
  // link.
  const Case cases[] = {
      {"dangling", "missing-file"},
      {"into a missing folder", "no-such-folder/registry"},
      {"loop", "registry"},
  };
  for (const Case& c : cases) {
    PrivateRegistry registry;
    ASSERT_EQ(::symlink(c.linkText, Native(registry.path()).constData()), 0) << c.what;
    HKey key = nullptr;
    EXPECT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software\\Linked"), &key),
              ErrorCantResolveFilename)
        << c.what;
    EXPECT_EQ(SetDword(QStringLiteral("Software"), 1), ErrorCantResolveFilename) << c.what;
    EXPECT_TRUE(IsLink(registry.path())) << c.what;
    EXPECT_EQ(LinkText(registry.path()), c.linkText) << c.what;
    // Following the dangling link must not create its target.
    EXPECT_FALSE(QFile::exists(registry.folder() + QStringLiteral("/missing-file"))) << c.what;
  }
}

}  // namespace
