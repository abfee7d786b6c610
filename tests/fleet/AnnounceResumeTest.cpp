// SPDX-License-Identifier: MIT
// Announcements that give the music back and never talk over each other, on real simulated
// cameras: what a camera played starts again once the announcement's length has passed, a
// second announcement to the same camera waits for the first unless it is urgent, a camera
// held past the wait is said and left untouched; and the length read from MP3 frames.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <thread>

#include "fleet/AnnounceLocks.h"
#include "fleet/Announcement.h"
#include "fleet/SoundLength.h"
#include "music/CameraMusic.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace announce_resume {
namespace {

using sonvelle::test::CamSimProcess;

// MPEG 1 Layer III frames at 44.1 kHz: 1152 samples each, 417 bytes at 128 kbit/s (418 when
// padded); MPEG 2 at 22.05 kHz: 576 samples, 208 bytes at 64 kbit/s.
QByteArray Frames(int count, bool mpeg2 = false, bool padded = false) {
  QByteArray frame(mpeg2 ? 208 : 417 + (padded ? 1 : 0), '\0');
  frame[0] = char(0xFF);
  frame[1] = char(mpeg2 ? 0xF3 : 0xFB);
  frame[2] = char(mpeg2 ? (0x80 | (padded ? 2 : 0)) : (0x90 | (padded ? 2 : 0)));
  if (mpeg2 && padded) frame.append('\0');
  QByteArray out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

int64_t FramesMs(int count, int samples, int rate) {
  return int64_t(double(count) * samples / rate * 1000 + 0.5);
}

CameraAddress AddressOf(const CamSimProcess& sim, size_t i = 0) {
  return CameraAddress{QString::fromStdString(sim.Host(i)), sim.Port(i)};
}

CameraMusic MusicFor(const CameraAddress& camera) {
  CameraMusic music;
  music.m_settings.m_cameraHost = camera.host;
  music.m_settings.m_cameraPort = camera.port;
  music.m_settings.m_timeoutMs = 20000;
  return music;
}

struct Play {
  QString file;
  int64_t atMs;
};

std::vector<Play> PlayLog(const CamSimProcess& sim, size_t i = 0) {
  std::vector<Play> log;
  for (const QJsonValue& entry : sim.Status(i)["playLog"].toArray())
    log.push_back({entry["file"].toString(), int64_t(entry["atMs"].toDouble())});
  return log;
}

// Writes the sound, and tells the flow which slot each camera played before.
class ResumingFrontEnd : public AnnounceFrontEnd {
 public:
  ResumingFrontEnd(QByteArray sound, std::map<uint16_t, uint32_t> playing)
      : m_sound(std::move(sound)), m_playing(std::move(playing)) {}

  AnnounceSound MakeSound(const QString& path, const std::atomic<bool>&,
                          const std::function<void(double)>&) override {
    QFile file(path);
    AnnounceSound made;
    made.ok = file.open(QIODevice::WriteOnly) && file.write(m_sound) == m_sound.size();
    return made;
  }
  uint32_t PlayingSlot(const CameraAddress& camera) override {
    const auto it = m_playing.find(camera.port);
    return it == m_playing.end() ? 0 : it->second;
  }

 private:
  QByteArray m_sound;
  std::map<uint16_t, uint32_t> m_playing;  // by port: the simulated cameras share a host
};

// Gives cameras loudness offsets by port and makes each offset's sound as frames of its own.
class OffsetFrontEnd : public ResumingFrontEnd {
 public:
  OffsetFrontEnd(QByteArray sound, std::map<uint16_t, int> offsets)
      : ResumingFrontEnd(std::move(sound), {}), m_offsets(std::move(offsets)) {}
  int LoudnessOffset(const CameraAddress& camera) override {
    const auto it = m_offsets.find(camera.port);
    return it == m_offsets.end() ? 0 : it->second;
  }
  AnnounceSound MakeSoundAt(int offsetDb, const QString& path, const std::atomic<bool>&) override {
    ++m_made[offsetDb];
    QFile file(path);
    AnnounceSound made;
    made.ok = offsetDb != m_refused && file.open(QIODevice::WriteOnly) &&
              file.write(SoundFor(offsetDb)) > 0;
    if (!made.ok) made.error = QStringLiteral("no sound for %1").arg(offsetDb);
    return made;
  }
  static QByteArray SoundFor(int offsetDb) { return Frames(10 + offsetDb + 6); }

  std::map<uint16_t, int> m_offsets;
  std::map<int, int> m_made;
  int m_refused = 99;
};

class AnnounceResumeTest : public ::testing::Test {
 protected:
  AnnouncePlan PlanFor(QList<CameraAddress> cameras, const QString& name) {
    AnnouncePlan plan;
    plan.cameras = std::move(cameras);
    plan.soundPath = m_files.Folder() + u'/' + name;
    plan.timeLimitMs = 20000;
    plan.makeMusic = MusicFor;
    plan.lockWaitMs = 20000;
    return plan;
  }
  // Slot 1 of the camera holds music and plays it, as Sonvelle started it.
  void PlayMusic(const CamSimProcess& sim, size_t i) {
    CameraMusic music = MusicFor(AddressOf(sim, i));
    const QString path = m_files.Write(QStringLiteral("music.mp3"), Frames(200));
    ASSERT_EQ(music.UploadMusicFile(1, path), 1);
    ASSERT_EQ(music.PlayMusic(1), 1);
  }

  PrivateRegistry m_registry;
  MusicFiles m_files;
};

TEST(SoundLengthTest, TheLengthComesFromTheFrames) {
  MusicFiles files;
  QByteArray id3 =
      QByteArray("ID3\x03\x00\x00", 6) + QByteArray("\x00\x00\x01\x00", 4);  // 128 bytes of tag
  id3 += QByteArray(128, '\xFF');  // a tag full of sync-like bytes is skipped whole
  const struct {
    const char* name;
    QByteArray bytes;
    int64_t ms;
  } cases[] = {
      {"plain", Frames(40), FramesMs(40, 1152, 44100)},
      {"padded", Frames(38, false, true), FramesMs(38, 1152, 44100)},
      {"tagged", id3 + Frames(10), FramesMs(10, 1152, 44100)},
      {"mpeg2", Frames(50, true), FramesMs(50, 576, 22050)},
      {"junk between", Frames(5) + QByteArray(33, 'x') + Frames(5), FramesMs(10, 1152, 44100)},
      {"cut last frame", Frames(6).chopped(100), FramesMs(5, 1152, 44100)},
      {"no frames", QByteArray(5000, 'x'), -1},
      {"empty", QByteArray(), -1},
  };
  for (const auto& c : cases) {
    const QString path = files.Write(QString::fromLatin1(c.name), c.bytes);
    EXPECT_EQ(Mp3LengthMs(path), c.ms) << c.name;
  }
  EXPECT_EQ(Mp3LengthMs(files.Folder() + QStringLiteral("/missing")), -1);
}

TEST_F(AnnounceResumeTest, WhatPlayedStartsAgainOnceTheAnnouncementHasEnded) {
  for (const bool resume : {true, false}) {
    CamSimProcess sims({"--count", "2"});
    ASSERT_TRUE(sims.Started()) << sims.Error();
    PlayMusic(sims, 0);
    const QByteArray sound = Frames(30);  // about 0.8 s
    ResumingFrontEnd frontEnd(sound, {{sims.Port(0), 1}});
    AnnouncePlan plan = PlanFor({AddressOf(sims, 0), AddressOf(sims, 1)}, "a.mp3");
    plan.resume = resume;
    Announcement announcement(std::move(plan));
    const AnnounceResult result = announcement.Run(frontEnd);

    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.lengthMs, FramesMs(30, 1152, 44100));
    EXPECT_EQ(result.Played(), 2);
    const std::vector<Play> first = PlayLog(sims, 0);
    const std::vector<Play> second = PlayLog(sims, 1);
    ASSERT_EQ(second.size(), 1u) << "a camera that played nothing is left quiet";
    EXPECT_EQ(second[0].file, QStringLiteral("05.mp3"));
    EXPECT_FALSE(result.rows[1].askedToResume);
    if (!resume) {
      ASSERT_EQ(first.size(), 2u);
      EXPECT_EQ(first[1].file, QStringLiteral("05.mp3"));
      EXPECT_FALSE(result.rows[0].askedToResume);
      continue;
    }
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].file, QStringLiteral("01.mp3"));
    EXPECT_EQ(first[1].file, QStringLiteral("05.mp3"));
    EXPECT_EQ(first[2].file, QStringLiteral("01.mp3"));
    EXPECT_GE(first[2].atMs - first[1].atMs, result.lengthMs) << "restarted before it ended";
    EXPECT_TRUE(result.rows[0].Resumed());
    EXPECT_EQ(sims.Status(0)["playing"].toString(), QStringLiteral("01.mp3"));
  }
}

TEST_F(AnnounceResumeTest, ASecondAnnouncementWaitsForTheFirstUnlessUrgent) {
  for (const bool urgent : {false, true}) {
    CamSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const QByteArray sound = Frames(40);  // about 1 s
    AnnounceResult results[2];
    std::thread first([&] {
      ResumingFrontEnd frontEnd(sound, {});
      Announcement announcement(PlanFor({AddressOf(sim)}, "first.mp3"));
      results[0] = announcement.Run(frontEnd);
    });
    // The second starts once the first plays, so that it finds the camera held.
    for (int i = 0; i < 500 && PlayLog(sim).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ResumingFrontEnd frontEnd(sound, {});
    AnnouncePlan plan = PlanFor({AddressOf(sim)}, "second.mp3");
    plan.urgent = urgent;
    Announcement second(std::move(plan));
    results[1] = second.Run(frontEnd);
    first.join();

    const std::vector<Play> log = PlayLog(sim);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(results[0].Played(), 1);
    EXPECT_EQ(results[1].Played(), 1);
    const int64_t apart = log[1].atMs - log[0].atMs;
    if (urgent) {
      EXPECT_LT(apart, results[0].lengthMs) << "an urgent announcement waited";
      EXPECT_EQ(results[1].cutIn.size(), 1);
    } else {
      EXPECT_GE(apart, results[0].lengthMs) << "the second talked over the first";
      EXPECT_TRUE(results[1].cutIn.isEmpty());
    }
  }
}

TEST_F(AnnounceResumeTest, ACameraHeldPastTheWaitIsSaidAndNothingIsSent) {
  CamSimProcess sims({"--count", "2"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  AnnounceLocks other;
  const auto never = [] { return false; };
  ASSERT_EQ(other.Take({AddressOf(sims, 1)}, 0, false, never), QString());

  ResumingFrontEnd frontEnd(Frames(10), {});
  AnnouncePlan plan = PlanFor({AddressOf(sims, 0), AddressOf(sims, 1)}, "held.mp3");
  plan.lockWaitMs = 200;
  Announcement announcement(std::move(plan));
  const AnnounceResult result = announcement.Run(frontEnd);
  EXPECT_TRUE(result.busy);
  EXPECT_TRUE(result.error.contains(QString::number(sims.Port(1)))) << result.error.toStdString();
  EXPECT_TRUE(result.rows.empty());
  for (size_t i = 0; i < sims.Count(); ++i)
    EXPECT_EQ(sims.Status(i)["requests"].toObject()["upload"].toInt(-1), 0) << i;

  // Once the other lets go, both are taken, and the lock is let go when the run ends.
  other.Release();
  AnnouncePlan again = PlanFor({AddressOf(sims, 0), AddressOf(sims, 1)}, "held.mp3");
  Announcement next(std::move(again));
  EXPECT_EQ(next.Run(frontEnd).Played(), 2);
  EXPECT_EQ(other.Take({AddressOf(sims, 0), AddressOf(sims, 1)}, 0, false, never), QString());
}

TEST_F(AnnounceResumeTest, EachOffsetGetsItsOwnSoundMadeOnce) {
  CamSimProcess sims({"--count", "3"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  const QByteArray plain = Frames(5);
  OffsetFrontEnd frontEnd(plain, {{sims.Port(1), -4}, {sims.Port(2), -4}});
  Announcement announcement(
      PlanFor({AddressOf(sims, 0), AddressOf(sims, 1), AddressOf(sims, 2)}, "o.mp3"));
  const AnnounceResult result = announcement.Run(frontEnd);
  EXPECT_EQ(result.Played(), 3);
  EXPECT_EQ(frontEnd.m_made, (std::map<int, int>{{-4, 1}}));
  const auto stored = [&](size_t i) {
    return ReadWhole(QString::fromStdString(sims.StorageDir(i)) + QStringLiteral("/05.mp3"));
  };
  EXPECT_EQ(stored(0), plain);
  EXPECT_EQ(stored(1), OffsetFrontEnd::SoundFor(-4));
  EXPECT_EQ(stored(2), OffsetFrontEnd::SoundFor(-4));

  // An offset's sound that cannot be made ends it before anything is sent.
  CamSimProcess other({"--count", "2"});
  ASSERT_TRUE(other.Started()) << other.Error();
  OffsetFrontEnd refusing(plain, {{other.Port(1), 3}});
  refusing.m_refused = 3;
  Announcement refused(PlanFor({AddressOf(other, 0), AddressOf(other, 1)}, "r.mp3"));
  const AnnounceResult none = refused.Run(refusing);
  EXPECT_EQ(none.error, QStringLiteral("no sound for 3"));
  EXPECT_TRUE(none.rows.empty());
  for (size_t i = 0; i < other.Count(); ++i)
    EXPECT_EQ(other.Status(i)["requests"].toObject()["upload"].toInt(-1), 0) << i;
}

}  // namespace
}  // namespace announce_resume
