// SPDX-License-Identifier: MIT
// The inventory file on disk: private, replaced whole, never overwritten when it is not an
// inventory or is read-only, and an entry that does not read is reported and kept as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "inventory/Exchange.h"
#include "inventory/InventoryStore.h"
#include "tests/inventory/PrivateInventory.h"

using namespace inventory;

namespace {

// Drives LoadInventory and UpdateInventory against a real file and checks its bytes, mode and
// inode after each step. Each PrivateInventory gives a test its own folder and makes InventoryPath
// point into it, so one must be alive before anything is loaded or saved. An update loads the
// file, runs the given function on the inventory and saves only if that function returns no error
// and sets its changed flag. Most tests add a camera with AddSeen, provoke one condition, then
// compare the file with what it was before.
const QString kNow = QStringLiteral("2026-02-02T02:02:02Z");

// One whole load, change and save. The number n fixes both the MAC and the address, so different
// numbers give different cameras and SeenCamera(n, {}) finds the same MAC again.
Error AddSeen(int n) {
  return UpdateInventory([n](Inventory& inventory, bool* changed) {
    *changed = true;
    return inventory.Upsert(SeenCamera(n, QStringLiteral("10.0.0.%1").arg(n)), kNow);
  });
}

// Follows links, so for a link it describes the target; the link itself needs lstat. A failed stat
// marks the test as failed but still returns a zeroed struct.
struct stat StatOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info;
}

TEST(InventoryFileTest, PathFollowsTheConfigFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  ::unsetenv("SONVELLE_INVENTORY_FILE");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(InventoryPath(), QStringLiteral("/cfg/sonvelle/cameras.json"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the standard says
  EXPECT_EQ(InventoryPath(), QDir::homePath() + QStringLiteral("/.config/sonvelle/cameras.json"));
  ::setenv("XDG_CONFIG_HOME", saved.constData(), 1);
  PrivateInventory file;
  // The path now comes from the PrivateInventory and no longer from the config folder.
  EXPECT_EQ(InventoryPath(), file.path());
}

TEST(InventoryFileTest, WritesAPrivateFileByReplacingIt) {
  PrivateInventory file;
  Inventory empty;
  ASSERT_TRUE(LoadInventory(&empty).ok());  // no file yet: an empty inventory
  EXPECT_TRUE(empty.cameras().empty());

  ASSERT_TRUE(AddSeen(1).ok());
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(StatOf(file.path()).st_mode & 0777, 0600u);
  // A second name for the first version shows the write made a new file rather than
  // rewriting the old one in place: a reader holding the old one still reads it whole.
  const QString held = file.folder() + QStringLiteral("/held");
  ASSERT_EQ(::link(QFile::encodeName(file.path()), QFile::encodeName(held)), 0);
  const QByteArray first = file.Read();
  ASSERT_TRUE(AddSeen(2).ok());
  QFile heldFile(held);
  ASSERT_TRUE(heldFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(heldFile.readAll(), first);
  // Different inodes prove that the name now leads to a new file; equal bytes in the held link
  // alone would not show how the write was done.
  EXPECT_NE(StatOf(held).st_ino, StatOf(file.path()).st_ino);
  EXPECT_EQ(StatOf(file.path()).st_mode & 0777, 0600u);
  // Nothing but the file, its lock and the test's own link is left in the folder.
  EXPECT_EQ(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("cameras.json"), QStringLiteral("cameras.json.lock"),
                         QStringLiteral("held")}));

  Inventory loaded;
  ASSERT_TRUE(LoadInventory(&loaded).ok());
  ASSERT_EQ(loaded.cameras().size(), 2u);
  // The second camera stands after the first, so a new one is appended and the stored order is
  // kept.
  EXPECT_EQ(loaded.cameras()[1].mac, SeenCamera(2, {}).mac);
  EXPECT_EQ(loaded.cameras()[1].lastSeen, kNow);
}

TEST(InventoryFileTest, AnUnchangedOrFailedUpdateWritesNothing) {
  PrivateInventory file;
  ASSERT_TRUE(AddSeen(1).ok());
  // The inode is remembered as well as the bytes, since rewriting the same content would leave the
  // bytes equal but put a new file in place.
  const ino_t before = StatOf(file.path()).st_ino;
  const QByteArray bytes = file.Read();
  // Success without setting the changed flag: the update reports no error and still must not
  // write.
  EXPECT_TRUE(UpdateInventory([](Inventory&, bool*) { return Error(); }).ok());
  // An import with a bad line is refused inside the update: nothing of it is taken.
  const Error refused = UpdateInventory([](Inventory& inventory, bool* changed) {
    std::vector<Camera> cameras;
    const QByteArray csv =
        "name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"
        "New,,10.1.1.1,80,,,,,\r\nBad,,10.1.1.2,99999,,,,,\r\n";
    if (Error error = ParseImport(csv, &cameras); !error.ok()) return error;
    *changed = true;
    return inventory.Merge(cameras);
  });
  EXPECT_EQ(refused.kind, ErrorKind::Invalid);
  EXPECT_TRUE(refused.text.startsWith(QLatin1String("line 3: "))) << refused.text.toStdString();
  EXPECT_EQ(file.Read(), bytes);
  EXPECT_EQ(StatOf(file.path()).st_ino, before);
}

TEST(InventoryFileTest, ADamagedEntryIsReportedAndKeptByteForByte) {
  PrivateInventory file;
  // The odd spacing and the line break matter: an entry that was parsed and written out again
  // would lose them, so finding this exact text later proves the original bytes were kept. Port
  // 70000 is what makes it damaged.
  const QByteArray damaged = "{ \"host\": \"h\",\n      \"port\": 70000 }";
  const QByteArray notObject = "[1, \"two\"]";
  // Four entries: index 0 is sound, 1 has the bad port, 2 is an array, and 3 repeats the first
  // MAC, spelt with dashes. The unknown "note" member has to survive too.
  ASSERT_TRUE(file.Write(
      "{\"version\":1, \"note\": {\"kept\": [1,2]},\"cameras\":[\n"
      "{\"mac\":\"00:00:00:00:00:01\",\"host\":\"a\",\"name\":\"One\"},\n" +
      damaged + ",\n" + notObject + ",\n{\"mac\":\"00-00-00-00-00-01\",\"host\":\"dup\"}]}"));
  Inventory loaded;
  ASSERT_TRUE(LoadInventory(&loaded).ok());
  // One unreadable entry does not fail the load; the sound camera is still usable and the other
  // three are listed as damage.
  ASSERT_EQ(loaded.cameras().size(), 1u);
  const std::vector<Damage> damage = loaded.damage();
  ASSERT_EQ(damage.size(), 3u);
  // The index is the position in the file's array, counted from 0 with the sound entries included,
  // so the first damaged entry is 1.
  EXPECT_EQ(damage[0].index, 1);
  EXPECT_TRUE(damage[0].cause.contains(QLatin1String("port"))) << damage[0].cause.toStdString();
  EXPECT_EQ(damage[1].index, 2);
  EXPECT_EQ(damage[2].index, 3);
  // MACs are compared after they are normalised: 00-00-00-00-00-01 and 00:00:00:00:00:01 are the
  // same camera, and the later entry is the one reported.
  EXPECT_TRUE(damage[2].cause.contains(QLatin1String("listed before")));

  ASSERT_TRUE(UpdateInventory([](Inventory& inventory, bool* changed) {
                *changed = true;
                // The function sees the damage as well, so a caller could report it during an
                // update.
                EXPECT_EQ(inventory.damage().size(), 3u);
                return inventory.Rename(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("Uno"));
              }).ok());
  const QByteArray after = file.Read();
  EXPECT_TRUE(after.contains(damaged)) << after.toStdString();
  EXPECT_TRUE(after.contains(notObject)) << after.toStdString();
  EXPECT_TRUE(after.contains("\"note\": {\"kept\": [1,2]}")) << after.toStdString();
  // Loads into an object that is already filled. The count of 3 below shows that a load replaces
  // the old content; adding to it would give 6.
  ASSERT_TRUE(LoadInventory(&loaded).ok());
  EXPECT_EQ(loaded.cameras()[0].name, QStringLiteral("Uno"));
  ASSERT_EQ(loaded.damage().size(), 3u);
  EXPECT_EQ(loaded.damage()[0].index, 1);  // still where it was
}

TEST(InventoryFileTest, AFileThatIsNoInventoryIsReportedAndNeverOverwritten) {
  const struct {
    const char* text;
    ErrorKind kind;
    const char* cause;
  } cases[] = {
      {"not json at all", ErrorKind::Damaged, "not JSON"},
      {"{\"version\":1,\n\"cameras\":[}", ErrorKind::Damaged, "line 2"},
      {"[{\"host\":\"h\"}]", ErrorKind::Damaged, "no object"},
      {"{\"cameras\":[]}", ErrorKind::Damaged, "no version"},
      {"{\"version\":2,\"cameras\":[]}", ErrorKind::Damaged, "version 2"},
      {"{\"version\":1,\"cameras\":{}}", ErrorKind::Damaged, "not one array"},
      // An escaped spelling is the same key: two camera lists, not one and an unknown member.
      {"{\"version\":1,\"cameras\":[],\"\\u0063ameras\":[]}", ErrorKind::Damaged, "not one array"},
      // Read as "Gatex41" by the toolkit; damage here, so that no save writes the rewrite back.
      {"{\"version\":1,\"cameras\":[{\"host\":\"h\",\"name\":\"Gate\\x41\"}]}", ErrorKind::Damaged,
       "the escape '\\x' at byte 48"},
      {"{\"version\":1,\n\"cameras\":[{\"host\":\"h\",\"name\":\"\xC3\"}]}", ErrorKind::Damaged,
       "line 2: the text is not UTF-8 at byte 45"},
  };
  for (const auto& c : cases) {
    PrivateInventory file;
    ASSERT_TRUE(file.Write(c.text));
    Inventory loaded;
    const Error load = LoadInventory(&loaded);
    EXPECT_EQ(load.kind, c.kind) << c.text;
    EXPECT_TRUE(load.text.startsWith(file.path())) << load.text.toStdString();
    EXPECT_TRUE(load.text.contains(QLatin1String(c.cause))) << load.text.toStdString();
    bool ran = false;
    // The function claims a change and no error, so only a refusal before it runs keeps the file
    // from being replaced.
    const Error update = UpdateInventory([&ran](Inventory&, bool* changed) {
      ran = true;
      *changed = true;
      return Error();
    });
    EXPECT_EQ(update.kind, c.kind) << c.text;
    EXPECT_FALSE(ran) << c.text;
    EXPECT_EQ(file.Read(), QByteArray(c.text));
  }
}

TEST(InventoryFileTest, AReadOnlyFileIsRefusedWithNothingLost) {
  PrivateInventory file;
  ASSERT_TRUE(AddSeen(1).ok());
  const QByteArray bytes = file.Read();
  // Replacing a file by renaming another over it needs write permission on the folder, not on the
  // file, so the system alone would not stop the save. The refusal has to come from a check of the
  // file's own mode.
  ASSERT_EQ(::chmod(QFile::encodeName(file.path()).constData(), 0400), 0);
  const Error error = AddSeen(2);
  EXPECT_EQ(error.kind, ErrorKind::Access);
  EXPECT_TRUE(error.text.startsWith(file.path())) << error.text.toStdString();
  EXPECT_TRUE(error.text.contains(QLatin1String("read-only"))) << error.text.toStdString();
  EXPECT_EQ(file.Read(), bytes);
  // The mode must still be 0400: a refused update may not quietly make the file writable.
  EXPECT_EQ(StatOf(file.path()).st_mode & 0777, 0400u);
  Inventory loaded;
  ASSERT_TRUE(LoadInventory(&loaded).ok());  // reading it is fine
  EXPECT_EQ(loaded.cameras().size(), 1u);
}

TEST(InventoryFileTest, LinksAreFollowedAndOnesLeadingNowhereRefused) {
  PrivateInventory file;
  const QString target = file.folder() + QStringLiteral("/real.json");
  {
    QFile real(target);
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("{\"version\":1,\"cameras\":[]}");
  }
  // The target is relative, so it has to be resolved against the folder of the link, not the
  // working directory.
  ASSERT_EQ(::symlink("real.json", QFile::encodeName(file.path()).constData()), 0);
  ASSERT_TRUE(AddSeen(1).ok());
  struct stat info {};
  // lstat looks at the link itself. A replacement renamed over the named path would have turned
  // the link into a plain file; the new content must land on the target.
  ASSERT_EQ(::lstat(QFile::encodeName(file.path()).constData(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // The target was created by a plain QFile, and the update leaves it private whatever mode it
  // had.
  EXPECT_EQ(StatOf(target).st_mode & 0777, 0600u);
  EXPECT_TRUE(file.Read().contains(SeenCamera(1, {}).mac.toLatin1()));
  // The lock is the named path's: none appears beside the file a link leads to.
  EXPECT_EQ(QDir(file.folder())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name),
            (QStringList{QStringLiteral("cameras.json"), QStringLiteral("cameras.json.lock"),
                         QStringLiteral("real.json")}));

  // Two ways to lead nowhere: a target that does not exist, and a link to itself that can never be
  // resolved.
  for (const char* leadsTo : {"missing.json", "self"}) {
    PrivateInventory nowhere;
    const QByteArray link = QFile::encodeName(nowhere.path());
    const QByteArray to = leadsTo == QByteArray("self") ? link : QByteArray(leadsTo);
    ASSERT_EQ(::symlink(to.constData(), link.constData()), 0);
    const Error error = AddSeen(1);
    EXPECT_EQ(error.kind, ErrorKind::Access) << leadsTo;
    EXPECT_TRUE(error.text.startsWith(nowhere.path())) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(QLatin1String("leads nowhere"))) << error.text.toStdString();
    Inventory loaded;
    // A load fails as well. Only a path with nothing at it counts as an empty inventory; a
    // dangling link does not, or its cameras would seem to have vanished.
    EXPECT_EQ(LoadInventory(&loaded).kind, ErrorKind::Access) << leadsTo;
    ASSERT_EQ(::lstat(link.constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << leadsTo;
    // The refused update must not have created the missing target through the link.
    EXPECT_FALSE(QFileInfo::exists(nowhere.folder() + QStringLiteral("/missing.json")));
  }
}

TEST(InventoryFileTest, AnOversizedFileIsAClearError) {
  PrivateInventory file;
  // The padding is spaces, which JSON allows between tokens, so the text would be a sound, empty
  // inventory; its size is the only reason to refuse it.
  const QByteArray big = "{\"version\":1,\"cameras\":[]" + QByteArray(kMaxFileBytes, ' ') + "}";
  ASSERT_TRUE(file.Write(big));
  Inventory loaded;
  const Error error = LoadInventory(&loaded);
  EXPECT_EQ(error.kind, ErrorKind::Limit);
  EXPECT_TRUE(error.text.startsWith(file.path())) << error.text.toStdString();
  // An update meets the same limit while loading, so the big file is neither replaced nor cut.
  EXPECT_EQ(AddSeen(1).kind, ErrorKind::Limit);
  EXPECT_EQ(file.Read(), big);
}

}  // namespace
