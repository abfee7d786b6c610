// SPDX-License-Identifier: MIT
// An upload takes the receive time-out lease once for the whole run, for one camera as for
// many: the store's file is replaced by the hold's own two transactions and by nothing else,
// however many cameras and slots, and the user's value is back at the end.
#include <gtest/gtest.h>

#include "http/ReceiveTimeout.h"
#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/platform/StoreWrites.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

constexpr uint32_t kUserValue = 45000;

uint32_t StoredTimeout() {
  uint32_t value = 0;
  return http::ReadReceiveTimeout(&value) == 0 ? value : 0;
}

TEST(CliFleetLease, AnUploadWritesTheStoreOnlyForItsHold) {
  PrivateRegistry registry;
  MusicFiles files;
  CamSimProcess sim({"--count", "4"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  const QString song = files.Write(QStringLiteral("song.mp3"), PatternBytes(20000, 3));
  const QString cameras =
      WriteFile(files.Folder(), QStringLiteral("cameras.txt"), CameraLines(sim));
  const struct {
    const char* what;
    QStringList cameras;
  } cases[] = {
      // Per-upload leases would replace the file dozens of times.
      {"four cameras, two slots each", {"--cameras", cameras, "--json"}},
      // A fleet of one: per-upload leases would replace it six times.
      {"one camera, two slots", {"--camera", QString::fromStdString(CameraOf(sim, 0))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWrites writes(registry.path());
    ASSERT_TRUE(writes.Watching());
    const CliResult r = RunCli(QStringList{"upload"} + c.cameras +
                               QStringList{"--slot", "1", song, "--slot", "2", song});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Taking the hold (with the upload value) and leaving it (with the user's value back).
    EXPECT_EQ(writes.Count(), 2) << "the store was written besides the hold's own transactions";
    EXPECT_EQ(StoredTimeout(), kUserValue);
  }
}

}  // namespace
