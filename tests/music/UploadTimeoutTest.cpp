// SPDX-License-Identifier: MIT
// The user's receive time-out around an upload: replaced while the request
// runs, then exactly as before, whatever became of the request.
#include <gtest/gtest.h>

#include <QFile>
#include <optional>

#include "http/ReceiveTimeout.h"
#include "music/CameraMusic.h"
#include "platform/registry.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

namespace {

// Runs real uploads through CameraMusic against scripted peers on the loopback address and
// compares the stored receive time-out before, during and after each one. Each round first creates
// a PrivateRegistry, so the store starts empty, then seeds the value, and only then uploads. The
// progress callback is the window into the running request: it samples the store while the upload
// is under way. A failed read becomes nullopt here, which lets an absent value be compared like a
// number.
std::optional<uint32_t> StoredTimeout() {
  uint32_t value = 0;
  if (http::ReadReceiveTimeout(&value) != 0) return std::nullopt;
  return value;
}

enum class Peer { Ok, ServerError, NoListener };

TEST(UploadTimeoutTest, TheUsersValueIsBackAfterEveryOutcome) {
  // Absent and 0 are separate cases: a restore that took 0 for "nothing stored" would delete the
  // user's value. 2147483648 is the first number a signed 32-bit integer cannot hold and
  // 4294967295 the last an unsigned one can, so a detour through int would show.
  const std::optional<uint32_t> befores[] = {std::nullopt, 60000u, 4294967295u, 2147483648u, 0u};
  const Peer peers[] = {Peer::Ok, Peer::ServerError, Peer::NoListener};
  MusicFiles files;
  const QString path = files.Write(QStringLiteral("t.mp3"), PatternBytes(70000));
  for (const std::optional<uint32_t>& before : befores) {
    for (Peer kind : peers) {
      const std::string what = (before ? std::to_string(*before) : std::string("absent")) +
                               " / peer " + std::to_string(int(kind));
      PrivateRegistry registry;
      if (before) {
        ASSERT_EQ(http::SetReceiveTimeout(*before), 0);
      }

      RawPeer peer(
          PeerScript{{kind == Peer::Ok ? "HTTP/1.0 200 OK\r\n\r\n" : "HTTP/1.0 500 Oops\r\n\r\n"}});
      ASSERT_TRUE(peer.Start());
      CameraMusic music;
      music.m_settings.m_cameraHost = QStringLiteral("127.0.0.1");
      // With NoListener the scripted peer still runs, but the upload is sent to a different port
      // and never reaches it.
      music.m_settings.m_cameraPort =
          kind == Peer::NoListener ? sonvelle::test::RefusingLoopbackPort() : peer.Port();
      music.m_settings.m_timeoutMs = 10000;
      std::optional<uint32_t> during;
      music.m_uploadProgress = [&](uint64_t, uint64_t) {
        // Keeps the first successful reading only; if the callback never runs, the optional stays
        // empty and the check below fails.
        if (!during) during = StoredTimeout();
      };

      EXPECT_EQ(music.UploadMusicFile(1, path), kind == Peer::Ok ? 1 : 0) << what;
      EXPECT_EQ(StoredTimeout(), before) << what;
      // Without a connection there may be no progress call, so nothing is expected of the sample.
      // Otherwise it must be 30000000, although m_timeoutMs is 10000: the stored value does not
      // follow that setting.
      if (kind != Peer::NoListener) {
        EXPECT_EQ(during, std::optional<uint32_t>(30000000u)) << what;
      }
    }
  }
}

namespace reg = platform::registry;

using RawValue = RawStoredValue;

// Unlike StoredTimeout this keeps the result code, type and bytes, so a value that came back as a
// different type does not compare equal. ReadRawValue reads into 64 bytes, which the values below
// must fit.
RawValue ReadRaw() {
  return ReadRawValue(QString::fromUtf16(http::kInternetSettingsKey),
                      QString::fromUtf16(http::kReceiveTimeoutValue));
}

// Another program may keep the value in another type; the upload replaces it
// for its request and then puts back the same type and bytes, not nothing.
TEST(UploadTimeoutTest, AValueOfAnotherTypeIsBackByteForByte) {
  // The lengths are explicit because the bytes contain zeros, at which a plain C string would end.
  // The literal is cut into pieces since "\00" would be one octal escape; they add up to 2+2+2+2+4
  // = 12 bytes. The last case has no bytes but does exist, so it must not come back as absent.
  const RawValue befores[] = {
      {reg::ErrorSuccess, reg::RegSz,
       QByteArray("6\0"
                  "0\0"
                  "0\0"
                  "0\0"
                  "0\0\0\0",
                  12)},
      {reg::ErrorSuccess, reg::RegBinary, QByteArray("\x10\x27", 2)},
      {reg::ErrorSuccess, reg::RegBinary, QByteArray()},
  };
  MusicFiles files;
  const QString path = files.Write(QStringLiteral("t.mp3"), PatternBytes(5000));
  for (const RawValue& before : befores) {
    for (const char* reply : {"HTTP/1.0 200 OK\r\n\r\n", "HTTP/1.0 500 Oops\r\n\r\n"}) {
      SCOPED_TRACE(std::to_string(before.type) + "/" + std::to_string(before.data.size()) + " " +
                   reply);
      PrivateRegistry registry;
      reg::HKey key = nullptr;
      ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(),
                                  QString::fromUtf16(http::kInternetSettingsKey), &key),
                reg::ErrorSuccess);
      ASSERT_EQ(reg::RegSetValueEx(key, QString::fromUtf16(http::kReceiveTimeoutValue), before.type,
                                   reinterpret_cast<const uint8_t*>(before.data.constData()),
                                   static_cast<uint32_t>(before.data.size())),
                reg::ErrorSuccess);
      reg::RegCloseKey(key);
      // Proves the seeding worked, so a mismatch after the upload can only come from the upload.
      ASSERT_EQ(ReadRaw(), before);

      RawPeer peer(PeerScript{{reply}});
      ASSERT_TRUE(peer.Start());
      CameraMusic music;
      music.m_settings.m_cameraHost = QStringLiteral("127.0.0.1");
      music.m_settings.m_cameraPort = peer.Port();
      music.m_settings.m_timeoutMs = 10000;
      std::optional<uint32_t> during;
      music.m_uploadProgress = [&](uint64_t, uint64_t) {
        if (!during) during = StoredTimeout();
      };
      music.UploadMusicFile(2, path);
      EXPECT_EQ(during, std::optional<uint32_t>(30000000u));
      EXPECT_EQ(ReadRaw(), before);
    }
  }
}

TEST(UploadTimeoutTest, AFileThatCannotBeOpenedLeavesTheStoreAlone) {
  PrivateRegistry registry;
  CameraMusic music;
  music.m_settings.m_cameraHost = QStringLiteral("127.0.0.1");
  music.m_settings.m_cameraPort = sonvelle::test::RefusingLoopbackPort();
  EXPECT_EQ(music.UploadMusicFile(1, registry.folder() + QStringLiteral("/none.mp3")), 0);
  // PrivateRegistry only names the store's path and creates no file there, so a file at this point
  // would mean the upload had written to the store.
  EXPECT_FALSE(QFile::exists(registry.path())) << "the store was touched";
}

}  // namespace
