// SPDX-License-Identifier: MIT
// The stored list: the edits the CLI and the dialog make, the value in the settings store,
// and the finder's own reading of that value, which must agree with the store's writer.
#include "finder/StoredTargets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "discovery/SearchTargetList.h"
#include "discovery/SearchTargetStore.h"
#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

using discovery::TargetEdit;

// Follows the stored target list from its edits in memory, through the settings store, to the
// finder's separate reader. AddTarget and RemoveTarget are run from a table on plain lists.
// SaveSearchTargets and LoadSearchTargets then work on a private store file, which
// pelq::ReadStoredTargetsFile reads as well, so the writer and both readers are held to one
// format. The last table hands store texts straight to pelq::ReadStoredTargets, to pin down which
// ones count as damaged.
struct EditCase {
  const char* label;
  QStringList before;
  bool add;
  const char* text;
  TargetEdit result;
  QStringList after;
};

TEST(TargetListEdits, Table) {
  const QStringList full = {"10.0.0.0/22", "10.0.4.0/22", "10.0.8.0/22",
                            "10.0.12.0/22"};  // 4088 addresses
  const EditCase cases[] = {
      {"add to empty", {}, true, "192.168.7.20", TargetEdit::kAdded, {"192.168.7.20"}},
      {"add keeps the canonical form",
       {},
       true,
       " 192.168.7.77/24 ",
       TargetEdit::kAdded,
       {"192.168.7.0/24"}},
      {"add is idempotent",
       {"192.168.7.20"},
       true,
       "192.168.7.20/32",
       TargetEdit::kAlreadyListed,
       {"192.168.7.20"}},
      {"add appends", {"10.0.0.1"}, true, "10.0.0.2", TargetEdit::kAdded, {"10.0.0.1", "10.0.0.2"}},
      {"add refuses a /21", {"10.0.0.1"}, true, "10.0.0.0/21", TargetEdit::kInvalid, {"10.0.0.1"}},
      {"add refuses a name", {}, true, "camera.local", TargetEdit::kInvalid, {}},
      {"add refuses non-ASCII digits", {}, true, "１0.0.0.1", TargetEdit::kInvalid, {}},
      {"add refuses what no search probes", full, true, "10.0.16.0/28", TargetEdit::kTooMany, full},
      {"add up to the limit", full, true, "10.0.16.0/29", TargetEdit::kAdded,
       full + QStringList{"10.0.16.0/29"}},
      {"remove", {"10.0.0.1", "10.0.0.2"}, false, "10.0.0.1", TargetEdit::kRemoved, {"10.0.0.2"}},
      {"remove by another spelling",
       {"10.0.0.0/24"},
       false,
       "10.0.0.9/24",
       TargetEdit::kRemoved,
       {}},
      {"remove of an absent one",
       {"10.0.0.1"},
       false,
       "10.0.0.3",
       TargetEdit::kNotListed,
       {"10.0.0.1"}},
      {"remove of an entry that is no target",
       {"junk", "10.0.0.1"},
       false,
       "junk",
       TargetEdit::kRemoved,
       {"10.0.0.1"}},
      {"remove of a refused text",
       {"10.0.0.1"},
       false,
       "10.0.0.0/8",
       TargetEdit::kInvalid,
       {"10.0.0.1"}},
  };
  for (const EditCase& c : cases) {
    // A copy, because the edit works in place and the row must keep its starting list.
    QStringList list = c.before;
    QString canonical, why;
    const TargetEdit result =
        c.add ? discovery::AddTarget(&list, QString::fromUtf8(c.text), &canonical, &why)
              : discovery::RemoveTarget(&list, QString::fromUtf8(c.text), &canonical, &why);
    EXPECT_EQ(result, c.result) << c.label;
    // Checked for refused edits too, which must leave the list as it was.
    EXPECT_EQ(list, c.after) << c.label;
    // These two results have to come with a reason; nothing is asked of the text for the others.
    if (result == TargetEdit::kInvalid || result == TargetEdit::kTooMany) {
      EXPECT_FALSE(why.isEmpty()) << c.label;
    }
  }
}

TEST(StoredTargets, WhatTheStoreWritesTheFinderReads) {
  PrivateRegistry registry;
  QStringList list;
  // A store without the value loads as an empty list with status 0, not as an error, and the
  // finder's reader agrees with an empty string.
  ASSERT_EQ(discovery::LoadSearchTargets(&list), 0);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(pelq::ReadStoredTargetsFile(pelq::SettingsStorePath()), "");

  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2", "10.9.0.0/22"}), 0);
  // Makes sure that the finder looks at the private file, without which the comparisons around it
  // would prove nothing.
  EXPECT_EQ(pelq::SettingsStorePath(), registry.path().toStdString());
  // The entries are kept as one string with a newline between them, in the order saved.
  EXPECT_EQ(pelq::ReadStoredTargetsFile(pelq::SettingsStorePath()), "127.0.0.2\n10.9.0.0/22");
  ASSERT_EQ(discovery::LoadSearchTargets(&list), 0);
  EXPECT_EQ(list, (QStringList{"127.0.0.2", "10.9.0.0/22"}));

  // Other values beside it change nothing.
  namespace reg = platform::registry;
  reg::HKey key = nullptr;
  // The key and the value below have a space in their names, while the store's lines separate
  // fields by spaces. The finder must neither stumble over them nor take "Search Targets" for
  // "SearchTargets".
  ASSERT_EQ(
      reg::RegCreateKey(reg::CurrentUser(), QStringLiteral("Software\\Sonvelle\\More keys"), &key),
      0);
  const uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(reg::RegSetValueEx(key, QStringLiteral("Search Targets"), reg::RegDword, four, 4), 0);
  reg::RegCloseKey(key);
  EXPECT_EQ(pelq::ReadStoredTargetsFile(pelq::SettingsStorePath()), "127.0.0.2\n10.9.0.0/22");

  // Saving an empty list clears the earlier entries for both readers.
  ASSERT_EQ(discovery::SaveSearchTargets({}), 0);
  EXPECT_EQ(pelq::ReadStoredTargetsFile(pelq::SettingsStorePath()), "");
  ASSERT_EQ(discovery::LoadSearchTargets(&list), 0);
  EXPECT_TRUE(list.isEmpty());
}

TEST(StoredTargets, DamagedStoreIsReportedAndLeftAsItIs) {
  PrivateRegistry registry;
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.0.2"}), 0);
  QFile file(registry.path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  file.close();
  // "end" and its newline are the four bytes removed, so everything before them is still intact
  // and readable.
  text.chop(4);  // the "end" line is gone: a file not written whole
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
  file.close();
  // The finder treats the damaged file as holding no targets, even though the value's own line is
  // complete.
  EXPECT_EQ(pelq::ReadStoredTargetsFile(registry.path().toStdString()), "");
  QStringList list;
  EXPECT_EQ(discovery::LoadSearchTargets(&list), platform::registry::ErrorBadStore);
  // Saving has to fail as well: writing a fresh file would wipe out whatever else the damaged one
  // still holds.
  EXPECT_EQ(discovery::SaveSearchTargets({"127.0.0.3"}), platform::registry::ErrorBadStore);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Byte for byte the text written above, so neither the failed load nor the failed save touched
  // the file.
  EXPECT_EQ(file.readAll(), text);
}

// The store is the full text of a file. An empty expected string covers both a missing value and a
// file that is refused.
struct ReadCase {
  const char* label;
  std::string store;
  std::string expected;
};

// "127.0.0.2\n10.0.0.1" and its NUL in UTF-16LE, as hex.
const std::string kHex =
    "3100320037002e0030002e0030002e0032000a00310030002e0030002e0030002e0031000000";

TEST(StoredTargets, ReaderTable) {
  // Header and key lines without the closing "end", which each row adds or leaves out for itself.
  const std::string head = "SONVELLE-REGISTRY 1\nkey Software\nkey Software\\Sonvelle\n";
  // The value needs its key and name in any letter case, type 1 and lower-case hex in whole bytes.
  // In "Search%54argets" the %54 stands for T. Units are two bytes, low byte first: 31003200 reads
  // as "12" without a NUL, and 310000003200 stops at its NUL and gives "1". In the row outside
  // ASCII the bytes 2e20 form the unit 0x202e, and the whole value is dropped. Names differing
  // only in case are one value, so having both is damage.
  const ReadCase cases[] = {
      {"the value", head + "value Software\\Sonvelle SearchTargets 1 " + kHex + "\nend\n",
       "127.0.0.2\n10.0.0.1"},
      {"names in any case", head + "value software\\SONVELLE searchtargets 1 " + kHex + "\nend\n",
       "127.0.0.2\n10.0.0.1"},
      {"percent-encoded name",
       head + "value Software\\Sonvelle Search%54argets 1 " + kHex + "\nend\n",
       "127.0.0.2\n10.0.0.1"},
      {"another key", head + "value Software\\Other SearchTargets 1 " + kHex + "\nend\n", ""},
      {"no end line", head + "value Software\\Sonvelle SearchTargets 1 " + kHex + "\n", ""},
      {"no header", "value Software\\Sonvelle SearchTargets 1 " + kHex + "\nend\n", ""},
      {"not a REG_SZ", head + "value Software\\Sonvelle SearchTargets 3 " + kHex + "\nend\n", ""},
      {"odd hex", head + "value Software\\Sonvelle SearchTargets 1 310\nend\n", ""},
      {"not hex", head + "value Software\\Sonvelle SearchTargets 1 zz00\nend\n", ""},
      {"outside ASCII", head + "value Software\\Sonvelle SearchTargets 1 31002e20\nend\n", ""},
      {"text after the NUL is not the value's",
       head + "value Software\\Sonvelle SearchTargets 1 310000003200\nend\n", "1"},
      {"no NUL", head + "value Software\\Sonvelle SearchTargets 1 31003200\nend\n", "12"},
      {"empty store", "SONVELLE-REGISTRY 1\nend\n", ""},
      // A whole file the store calls damaged holds no targets either.
      {"the value twice",
       head + "value Software\\Sonvelle SearchTargets 1 " + kHex +
           "\nvalue Software\\Sonvelle searchTargets 1 " + kHex + "\nend\n",
       ""},
      {"a stray line", head + "value Software\\Sonvelle SearchTargets 1 " + kHex + "\nx\nend\n",
       ""},
      {"upper-case hex", head + "value Software\\Sonvelle SearchTargets 1 4A000000\nend\n", ""},
      {"lower-case hex", head + "value Software\\Sonvelle SearchTargets 1 4a000000\nend\n", "J"},
      {"nothing", "", ""},
  };
  // These rows need no file or private registry, because ReadStoredTargets takes the text itself.
  for (const ReadCase& c : cases)
    EXPECT_EQ(pelq::ReadStoredTargets(c.store), c.expected) << c.label;
}

}  // namespace
