// SPDX-License-Identifier: MIT
// sonvelle-cli with a settings store it cannot write: the upload fails before anything is
// sent and says which path and why, and so do the search targets' edits; neither reads
// "failed with code".
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <functional>

#include "http/ReceiveTimeout.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

namespace {

// Puts a store that cannot be written at the private registry's path, then runs an upload and a
// search target edit against it. Both must exit with 1 and give the path and the cause. One camera
// serves all cases, while each case makes a new registry and spoils it before the first command
// runs.
TEST(CliStoreTest, AStoreThatCannotBeWrittenIsNamedWithItsCause) {
  CamSimProcess camera;
  ASSERT_TRUE(camera.Started()) << camera.Error();
  MusicFiles files;
  const QString song = files.Write(QStringLiteral("song.mp3"), PatternBytes(20000, 7));
  struct Case {
    const char* label;
    std::function<void(const QByteArray& path)> make;
    const char* cause;
  };
  // A relative link target is resolved in the link's own folder, so a link called registry that
  // points to "registry" leads back to itself.
  const Case cases[] = {
      {"dangling link",
       [](const QByteArray& path) { ASSERT_EQ(::symlink("gone/registry", path.constData()), 0); },
       "is a symbolic link to nothing"},
      {"link loop",
       [](const QByteArray& path) { ASSERT_EQ(::symlink("registry", path.constData()), 0); },
       "is a loop of symbolic links"},
      {"read-only file",
       [](const QByteArray& path) {
         // Setting a value first makes the file exist, since chmod fails on a missing path; mode
         // 0400 then takes away the right to write.
         ASSERT_EQ(http::SetReceiveTimeout(45000), 0);
         ASSERT_EQ(::chmod(path.constData(), 0400), 0);
       },
       "is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PrivateRegistry registry;
    c.make(QFile::encodeName(registry.path()));
    const struct {
      QStringList args;
    } runs[] = {
        {{"upload", "--camera", QStringLiteral("127.0.0.1:%1").arg(camera.Port()), "--slot", "4",
          song}},
        {{"targets", "add", "127.0.0.9"}},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.args.first().toStdString());
      const CliResult r = RunCli(run.args);
      EXPECT_EQ(r.exitCode, 1) << r.err.constData();
      EXPECT_TRUE(r.err.contains(QFile::encodeName(registry.path()))) << r.err.constData();
      EXPECT_TRUE(r.err.contains(c.cause)) << r.err.constData();
      EXPECT_FALSE(r.err.contains("failed with code")) << r.err.constData();
    }
    // No case may leave a file in slot 4, so one stored in an earlier case would show here too.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(camera.StorageDir()) + "/04.mp3"))
        << "the upload went out without its lease";
  }
}

}  // namespace
