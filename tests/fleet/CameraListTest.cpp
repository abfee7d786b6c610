// SPDX-License-Identifier: MIT
// The cameras file reader in-process: which cameras a text names, in order and each once, and
// the exact message for the first line that names none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fleet/CameraSet.h"
#include "fleet/OutcomeText.h"

namespace {

QString Named(const CameraSet& set) {
  QStringList names;
  for (const CameraAddress& camera : set.Cameras()) names.append(CameraText(camera));
  return names.join(u',');
}

struct ListCase {
  const char* text;
  const char* cameras;  // what the set holds afterwards
  const char* error;    // empty when the text is taken
};

const ListCase kCases[] = {
    {"", "", ""},
    {"# only a comment\n\n   \n", "", ""},
    {"10.0.0.1\n10.0.0.2:8080\n", "10.0.0.1:80,10.0.0.2:8080", ""},
    {"  cam.local:81  # lab\r\nCAM.local:81\r\ncam.local\r\n", "cam.local:81,cam.local:80", ""},
    {"a#b c\n", "a:80", ""},  // the comment takes the rest of the line, blanks included
    {"a\nb:0\n", "a:80", "list, line 2: '0' is no port from 1 to 65535"},
    {"a\n\nb c\n", "a:80", "list, line 3: 'b c' is not HOST[:PORT]"},
    {"h\x1b[2J\n", "", "list, line 1: 'h\\x1b[2J' is not HOST[:PORT]"},
    {"::1\n", "", "list, line 1: '::1' is not HOST[:PORT] (IPv4 address or host name)"},
    {"user@cam\n", "", "list, line 1: 'user@cam' is not HOST[:PORT] (IPv4 address or host name)"},
    {":80\n", "", "list, line 1: no camera host in ':80'"},
    {"--jobs\n", "", "list, line 1: '--jobs' is not HOST[:PORT] (IPv4 address or host name)"},
};

TEST(CameraListTest, TextsNameTheirCamerasOrTheFirstBadLine) {
  for (const ListCase& c : kCases) {
    CameraSet set;
    QString error;
    const bool taken = ParseCameraList(QByteArray(c.text), QStringLiteral("list"), &set, &error);
    EXPECT_EQ(taken, QByteArray(c.error).isEmpty()) << c.text;
    EXPECT_EQ(error.toStdString(), c.error) << c.text;
    EXPECT_EQ(Named(set).toStdString(), c.cameras) << c.text;
  }
}

// Lines that name inventory cameras are kept, with where they stand, for the caller to look
// up; a name may hold blanks, and addresses around them are read as before.
TEST(CameraListTest, InventoryLinesAreKeptAsReferencesWithTheirLine) {
  CameraSet set;
  QString error;
  ASSERT_TRUE(
      ParseCameraList("a\n  name:Lobby 1  # hall\r\nmac:00-11-22-33-44-55\n\ngroup:g.1\nb\n",
                      QStringLiteral("list"), &set, &error))
      << error.toStdString();
  EXPECT_EQ(Named(set), QStringLiteral("a:80,b:80"));
  QStringList references;
  for (const CameraSet::Reference& r : set.References()) references << r.where + u'=' + r.text;
  EXPECT_EQ(references,
            QStringList({"list, line 2=name:Lobby 1", "list, line 3=mac:00-11-22-33-44-55",
                         "list, line 5=group:g.1"}));
  // Only these three prefixes: anything else is still read as HOST[:PORT].
  EXPECT_FALSE(ParseCameraList("host:name\n", QStringLiteral("list"), &set, &error));
  EXPECT_EQ(error, QStringLiteral("list, line 1: 'name' is no port from 1 to 65535"));
}

TEST(CameraListTest, CamerasFromSeveralSourcesJoinOnceInTheOrderFirstNamed) {
  CameraSet set;
  EXPECT_TRUE(set.Add(CameraAddress{QStringLiteral("b"), 80}));
  QString error;
  ASSERT_TRUE(ParseCameraList("a\nB\nc:81\n", QStringLiteral("one"), &set, &error));
  ASSERT_TRUE(ParseCameraList("c:81\na:80\nd\n", QStringLiteral("two"), &set, &error));
  EXPECT_FALSE(set.Add(CameraAddress{QStringLiteral("D"), 80}));
  EXPECT_EQ(Named(set), QStringLiteral("b:80,a:80,c:81,d:80"));
}

TEST(CameraListTest, FilesThatAreNoListAreRefusedByName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString big = dir.filePath(QStringLiteral("big.txt"));
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte past the limit, all of it comment: only the size can refuse it.
    const QByteArray line = "#" + QByteArray(1022, 'x') + "\n";
    for (int i = 0; i < 16 * 1024; ++i) ASSERT_EQ(file.write(line), line.size());
    ASSERT_TRUE(file.write("\n"));
  }
  const QString good = dir.filePath(QStringLiteral("good.txt"));
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.1:8080\n");
  }
  struct Case {
    QString file;
    QString error;
  };
  const Case cases[] = {
      {dir.filePath(QStringLiteral("none.txt")),
       QStringLiteral("--cameras '%1': cannot be read (No such file or directory)")
           .arg(dir.filePath(QStringLiteral("none.txt")))},
      {dir.path(),
       QStringLiteral("--cameras '%1': cannot be read (Is a directory)").arg(dir.path())},
      {big,
       QStringLiteral("--cameras '%1': larger than 16 MiB; no camera list is that long").arg(big)},
      {good, QString()},
  };
  for (const Case& c : cases) {
    CameraSet set;
    QString error;
    EXPECT_EQ(ReadCameraList(c.file, &set, &error), c.error.isEmpty()) << c.file.toStdString();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(set.Size(), c.error.isEmpty() ? 1 : 0) << c.file.toStdString();
  }
}

}  // namespace
