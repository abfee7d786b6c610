// SPDX-License-Identifier: MIT
// "Identify" on the page for many cameras, offscreen against real simulated cameras with the
// real voice: each camera says its name in turn, the second once the first has ended and the
// gap has passed, the page's jobs wait meanwhile, and Cancel leaves the rest unsaid.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app/ManyIdentify.h"
#include "fleet/SoundLength.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"

namespace testmany {
namespace {

std::vector<int64_t> PlayTimes(const CamSimProcess& sim) {
  std::vector<int64_t> times;
  for (const QJsonValue& entry : sim.Status()["playLog"].toArray())
    times.push_back(int64_t(entry["atMs"].toDouble()));
  return times;
}

class ManyIdentifyTest : public ManyPageTest {
 protected:
  PrivateRegistry m_registry;  // the uploads lease the receive time-out
};

TEST_F(ManyIdentifyTest, EachCameraSaysItsNameInTurn) {
  CamSimProcess hall({"--name", "Hall"});
  CamSimProcess yard({"--name", "Yard"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  OpenPage({hall.Camera(), yard.Camera()});
  ASSERT_TRUE(Page()->IsDlgItemEnabled(kIdentifyButton));

  ClickPage(kIdentifyButton);
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kIdentifyButton));
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kPlayButton1)) << "no job while the names are said";
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kCancelButton));
  ASSERT_TRUE(testapp::WaitUntil(
      [&] { return Result(0) == "said its name" && Result(1) == "said its name"; }, 60000))
      << Result(0).toStdString() << " / " << Result(1).toStdString();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kIdentifyButton));

  const std::vector<int64_t> first = PlayTimes(hall);
  const std::vector<int64_t> second = PlayTimes(yard);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  const int64_t hallMs = Mp3LengthMs(QString::fromStdString(hall.StorageDir() + "/05.mp3"));
  ASSERT_GT(hallMs, 500) << "no spoken name on the card";
  EXPECT_GE(second[0] - first[0], hallMs + kManyIdentifyGapMs);
}

TEST_F(ManyIdentifyTest, CancelLeavesTheOthersUnsaid) {
  CamSimProcess hall({"--name", "Hall"});
  CamSimProcess yard({"--name", "Yard"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  OpenPage({hall.Camera(), yard.Camera()});
  ClickPage(kIdentifyButton);
  ASSERT_TRUE(testapp::WaitUntil([&] { return !PlayTimes(hall).empty(); }, 60000));
  ClickPage(kCancelButton);
  ASSERT_TRUE(testapp::WaitUntil([&] { return Page()->IsDlgItemEnabled(kIdentifyButton); }, 60000));
  EXPECT_EQ(Result(1), "not identified: cancelled");
  EXPECT_TRUE(PlayTimes(yard).empty());
  EXPECT_EQ(yard.Status()["requests"].toObject()["upload"].toInt(), 0);
}

}  // namespace
}  // namespace testmany
