// SPDX-License-Identifier: MIT
// What sonvelle-cli upload says about the files it is given: why one cannot be read, in the
// system's own words, and what MPEG audio each holds, read by libmpg123. Files without audio
// are warned about and uploaded all the same. Fixtures are MPEG frames built here: a header
// and a zero-filled payload, which decodes as silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

namespace {

// count frames of MPEG-1 (or MPEG-2) Layer III, no CRC, stereo, no padding.
QByteArray Frames(int count, bool mpeg1, int bitrateIndex, int rateIndex) {
  static const int kMpeg1Kbps[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                   112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2Kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kMpeg1Rates[] = {44100, 48000, 32000};
  static const int kMpeg2Rates[] = {22050, 24000, 16000};
  const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bitrateIndex];
  const int rate = (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[rateIndex];
  const int size = (mpeg1 ? 144 : 72) * kbps * 1000 / rate;
  QByteArray frame(size, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(mpeg1 ? 0xFB : 0xF3);
  frame[2] = char((bitrateIndex << 4) | (rateIndex << 2));
  frame[3] = 0;
  return frame.repeated(count);
}

QByteArray Id3Tag() {
  QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x10", 10);
  return tag + QByteArray(16, '\0');
}

// An ID3v2 tag whose body (pictures, say) is `bytes` long, its size written syncsafe.
QByteArray Id3Tag(int bytes) {
  QByteArray tag("ID3\x03\x00\x00", 6);
  for (int shift = 21; shift >= 0; shift -= 7) tag += char((bytes >> shift) & 0x7f);
  return tag + QByteArray(bytes, '\0');
}

class CliFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_sim.Started()) << m_sim.Error(); }
  QString Camera() const { return QStringLiteral("127.0.0.1:%1").arg(m_sim.Port()); }
  int Uploads() const {
    return m_sim.Status()[QStringLiteral("requests")].toObject()[QStringLiteral("upload")].toInt();
  }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_sim;
};

TEST_F(CliFileTest, EachFileIsLookedIntoAndUploadedWhateverItHolds) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray says;  // on standard error, after "'PATH': "
    bool warned;
  };
  QByteArray vbr;
  for (int i = 0; i < 50; ++i) vbr += Frames(1, true, 9, 0) + Frames(1, true, 5, 0);
  const Case cases[] = {
      {"notes.txt", QByteArray("first song\nsecond song\n").repeated(20),
       "no MPEG audio found (it starts with text)", true},
      {"empty.mp3", QByteArray(), "no MPEG audio found (it is empty)", true},
      {"noise.mp3", PatternBytes(6000, 7), "no MPEG audio found (it starts with the bytes ", true},
      {"tag-only.mp3", Id3Tag() + QByteArray("lyrics ").repeated(60),
       "no MPEG audio found (it has an ID3 tag but no MPEG audio after it)", true},
      {"wave.mp3", QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16) + QByteArray(500, '\0'),
       "no MPEG audio found (it starts like a RIFF (WAV) file)", true},
      {"cbr.mp3", Frames(130, true, 9, 0), "MPEG 1 Layer III, 44100 Hz, 128 kbit/s, 0:03.4", false},
      {"tagged.mp3", Id3Tag() + Frames(40, true, 9, 0),
       "MPEG 1 Layer III, 44100 Hz, 128 kbit/s, 0:01.0", false},
      {"vbr.mp3", vbr, "MPEG 1 Layer III, 44100 Hz, VBR, about 96 kbit/s, 0:02.6", false},
      {"minute.mp3", Frames(2500, true, 14, 1), "MPEG 1 Layer III, 48000 Hz, 320 kbit/s, 1:00.0",
       false},
      {"pictured.mp3", Id3Tag(3 << 20) + Frames(40, true, 9, 0),
       "MPEG 1 Layer III, 44100 Hz, 128 kbit/s, 0:01.0", false},
      {"mpeg2.mp3", Frames(100, false, 8, 0), "MPEG 2 Layer III, 22050 Hz, 64 kbit/s, 0:02.6",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = m_files.Write(QString::fromLatin1(c.name), c.bytes);
    ASSERT_FALSE(path.isEmpty());
    const CliResult r = RunCli({"upload", "--camera", Camera(), "--slot", "2", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QByteArray line = "'" + path.toLocal8Bit() + "': " + c.says;
    EXPECT_TRUE(r.err.contains(line)) << r.err.constData();
    EXPECT_EQ(r.err.contains("warning: " + line), c.warned) << r.err.constData();
    // Standard output carries the upload's results alone.
    EXPECT_TRUE(r.out.startsWith("slot 2: uploaded '")) << r.out.constData();
    EXPECT_FALSE(r.out.contains("MPEG")) << r.out.constData();
    EXPECT_TRUE(ReadWhole(QString::fromStdString(m_sim.StorageDir()) + "/02.mp3") == c.bytes);
  }
}

// The admission rules stay as they were: a tagless file for older firmware is refused
// before it is looked into or sent, whatever audio it holds.
TEST_F(CliFileTest, TheLookChangesNoAdmission) {
  const QString path = m_files.Write(QStringLiteral("cbr.mp3"), Frames(20, true, 9, 0));
  const CliResult r = RunCli({"upload", "--camera", Camera(), "--slot", "1", path, "--model",
                              "QVM-410T", "--firmware", "1.02"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("This file format is invalid, please select other file"));
  EXPECT_FALSE(r.err.contains("MPEG 1")) << r.err.constData();
  EXPECT_EQ(Uploads(), 0);
}

TEST_F(CliFileTest, AFileThatCannotBeReadSaysWhyInTheSystemsWords) {
  const QString pipe = m_files.NamedPipe(QStringLiteral("pipe.mp3"));
  ASSERT_FALSE(pipe.isEmpty());
  struct Case {
    QString path;
    QString says;
  };
  const Case cases[] = {
      {m_files.Folder() + "/none.mp3", QString::fromLocal8Bit(std::strerror(ENOENT))},
      {m_files.Folder(), QString::fromLocal8Bit(std::strerror(EISDIR))},
      {pipe, QStringLiteral("not a regular file")},
      {QStringLiteral("/dev/null"), QStringLiteral("not a regular file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const CliResult r = RunCli({"upload", "--camera", Camera(), "--slot", "1", c.path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("cannot read '%1': %2\n").arg(c.path, c.says).toLocal8Bit()))
        << r.err.constData();
  }
  EXPECT_EQ(Uploads(), 0);
}

// Root reads every file, so then the CLI runs without the two rights that let it (setpriv, from
// util-linux): still root, so it reaches a checkout under /root, yet held to the file's own mode.
TEST_F(CliFileTest, AFileWithoutReadPermissionSaysPermissionDenied) {
  const QString path = m_files.Write(QStringLiteral("locked.mp3"), Frames(10, true, 9, 0));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
  CliRunOptions options;
  if (::geteuid() == 0) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "running as root without setpriv to drop the rights";
    const QString rights = QStringLiteral("-dac_override,-dac_read_search");
    options.runAs = {setpriv, "--inh-caps=" + rights, "--bounding-set=" + rights};
  }
  const CliResult r = RunCli({"upload", "--camera", Camera(), "--slot", "1", path}, options);
  EXPECT_EQ(r.exitCode, 2) << r.err.constData();
  EXPECT_TRUE(r.err.contains(QStringLiteral("cannot read '%1': %2\n")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(EACCES)))
                                 .toLocal8Bit()))
      << r.err.constData();
  EXPECT_EQ(Uploads(), 0);
}

}  // namespace
