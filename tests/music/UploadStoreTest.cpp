// SPDX-License-Identifier: MIT
// Uploads and the settings store: under a process-wide hold, many uploads leave the
// store's file alone while the upload value stands, and the user's value is back at
// the end; a store that cannot take the lease fails the upload with the store's own
// words, before anything is sent.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <functional>
#include <optional>

#include "http/ReceiveTimeout.h"
#include "music/CameraMusic.h"
#include "platform/receive_timeout.h"
#include "platform/registry.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

using sonvelle::test::CamSimProcess;

namespace {

constexpr uint32_t kUserValue = 45000;
constexpr uint32_t kUploadValue = 30000000;

std::optional<uint32_t> StoreTimeoutValue() {
  uint32_t value = 0;
  if (http::ReadReceiveTimeout(&value) != 0) return std::nullopt;
  return value;
}

// Every write replaces the file by rename, so a new inode or change time shows one.
struct FileMark {
  ino_t inode = 0;
  timespec changed{};
  bool operator==(const FileMark& o) const {
    return inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileMark Mark(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  return {info.st_ino, info.st_ctim};
}

int Holders(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Holder")) : -1;
}

class UploadStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_camera.Started()) << m_camera.Error();
    m_song = m_files.Write(QStringLiteral("song.mp3"), PatternBytes(30000, 5));
    m_music.m_settings.m_cameraHost = QString::fromStdString(m_camera.Host());
    m_music.m_settings.m_cameraPort = m_camera.Port();
    m_music.m_settings.m_timeoutMs = 10000;
  }

  bool Stored(uint32_t slot) const {
    return QFile::exists(QString::fromStdString(m_camera.StorageDir()) +
                         QString::asprintf("/%02u.mp3", slot));
  }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_camera;
  CameraMusic m_music;
  QString m_song;
};

TEST_F(UploadStoreTest, UnderAHoldUploadsLeaveTheStoreAlone) {
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  // Without a hold, one upload replaces the file: the mark below can see a write.
  FileMark before = Mark(m_registry.path());
  ASSERT_EQ(m_music.UploadMusicFile(1, m_song), 1);
  ASSERT_FALSE(Mark(m_registry.path()) == before);

  {
    const platform::receive_timeout::ProcessHold hold =
        platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs);
    ASSERT_TRUE(hold.Held()) << hold.ErrorText().toStdString();
    EXPECT_EQ(StoreTimeoutValue(), kUploadValue);
    EXPECT_EQ(Holders(m_registry.path()), 1);
    before = Mark(m_registry.path());
    for (uint32_t slot = 1; slot <= 5; ++slot) {
      SCOPED_TRACE(slot);
      std::optional<uint32_t> during;
      m_music.m_uploadProgress = [&](uint64_t, uint64_t) {
        if (!during) during = StoreTimeoutValue();
      };
      EXPECT_EQ(m_music.UploadMusicFile(slot, m_song), 1);
      EXPECT_TRUE(Stored(slot));
      EXPECT_EQ(during, kUploadValue);
      EXPECT_EQ(StoreTimeoutValue(), kUploadValue) << "the hold keeps the value in place";
    }
    EXPECT_TRUE(Mark(m_registry.path()) == before) << "an upload under the hold wrote the store";
    EXPECT_EQ(Holders(m_registry.path()), 1);
  }
  EXPECT_EQ(StoreTimeoutValue(), kUserValue);
  EXPECT_EQ(Holders(m_registry.path()), 0);
}

// A store the lease cannot be taken in: the upload fails, sends nothing, and says why.
TEST_F(UploadStoreTest, AStoreWithoutALeaseFailsTheUploadWithItsReason) {
  const QByteArray native = QFile::encodeName(m_registry.path());
  struct Case {
    const char* label;
    std::function<void()> make;
    const char* cause;
  };
  const Case cases[] = {
      {"dangling link", [&] { ASSERT_EQ(::symlink("nowhere/registry", native.constData()), 0); },
       "is a symbolic link to nothing"},
      {"read-only file",
       [&] {
         ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
         ASSERT_EQ(::chmod(native.constData(), 0400), 0);
       },
       "is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ::unlink(native.constData());
    c.make();
    m_music.m_lastStoreError.clear();
    EXPECT_EQ(m_music.UploadMusicFile(2, m_song), 0);
    EXPECT_EQ(m_music.m_lastCause, http::RequestCause::Store);
    EXPECT_EQ(m_music.m_lastStatus, 0);
    EXPECT_TRUE(m_music.m_lastStoreError.contains(m_registry.path()))
        << m_music.m_lastStoreError.toStdString();
    EXPECT_TRUE(m_music.m_lastStoreError.contains(QLatin1String(c.cause)))
        << m_music.m_lastStoreError.toStdString();
    EXPECT_FALSE(Stored(2)) << "the upload went out without its lease";
  }
}

}  // namespace
