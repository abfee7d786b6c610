// SPDX-License-Identifier: MIT
// The four music requests on the wire, read by a raw TCP peer: request lines,
// the upload's header lines and multipart body byte for byte, and the results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "music/CameraMusic.h"
#include "music/MultipartBoundary.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/PortHold.h"
#include "tests/support/RawPeer.h"

using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

namespace {

// Drives CameraMusic against a scripted loopback peer and checks both ends of the exchange. A
// typical case writes a local file, starts a RawPeer with one canned reply, points a CameraMusic
// at the peer's port, runs one request, then compares the result code and m_lastStatus with the
// reply. Where the wire format matters, the raw bytes the peer received go through SplitRequest
// and are compared with literal lines or with ExpectedUploadBody. The peer is made anew for each
// case, so counts of connections and the first request belong to that case alone.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Builds a reply whose Content-Length is taken from the body, NUL bytes included. Reply(202) gives
// status 202, a length of 1 and the body "x"; the reason text is the same for all codes, so a test
// that passes cannot depend on it.
std::string Reply(int status, const std::string& body = "x") {
  return "HTTP/1.0 " + std::to_string(status) +
         " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Request {
  std::string line;
  std::vector<std::string> headers;
  std::string body;
  bool complete = false;
};

// Cuts a raw request at the first blank line into request line, header lines and body. Without a
// blank line the result stays empty with complete false, so callers assert complete before they
// trust the other fields. The body is whatever followed the blank line, even if it is shorter than
// Content-Length announced.
Request SplitRequest(const std::string& raw) {
  Request r;
  const size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  r.complete = true;
  r.body = raw.substr(end + 4);
  // Keeps the CRLF of the last header line, so each find in the loop succeeds and at lands exactly
  // on head.size() after the last line. With substr(0, end) the last search would return npos.
  std::string head = raw.substr(0, end + 2);
  for (size_t at = 0; at < head.size();) {
    const size_t eol = head.find("\r\n", at);
    const std::string line = head.substr(at, eol - at);
    if (r.line.empty())
      r.line = line;
    else
      r.headers.push_back(line);
    at = eol + 2;
  }
  return r;
}

// Counts lines that start with prefix, matching case exactly. A line shorter than the prefix
// compares unequal, so it needs no length check.
int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

class CameraMusicWireTest : public ::testing::Test {
 protected:
  // Gives a client for the local peer with a ten second timeout. Host and port go into m_settings,
  // and tests set callbacks or credentials on the returned object before they run a request.
  CameraMusic Music(uint16_t port) {
    CameraMusic music;
    music.m_settings.m_cameraHost = QStringLiteral("127.0.0.1");
    music.m_settings.m_cameraPort = port;
    music.m_settings.m_timeoutMs = 10000;
    return music;
  }
  PrivateRegistry m_registry;
  MusicFiles m_files;
};

// The boundary the camera's parser looks for, pinned here once: every other test, and the
// request itself, take it from music/MultipartBoundary.h.
TEST(MultipartBoundaryTest, IsTheCamerasBoundary) {
  // The boundary has 41 characters, and two dashes before it make the 43-byte delimiter. The
  // offsets 102 and 139 and the overhead of 188 bytes used in these tests rest on that length.
  EXPECT_STREQ(kMultipartBoundary, "---------------------------7d8337291c0cd8");
}

TEST_F(CameraMusicWireTest, UploadSendsTheFourHeaderLinesAndTheMultipartBody) {
  struct Case {
    uint32_t slot;
    qsizetype size;
    const char* localName;
    const char* slotName;
  };
  // The local name must not show on the wire: the slot number alone makes the sent name, so slot 2
  // with long.bin goes out as 02.mp3. The sizes cover an empty file, a single byte and a body of
  // 70188 bytes.
  const Case cases[] = {
      {3, 1000, "song.mp3", "03.mp3"},
      {1, 0, "empty.mp3", "01.mp3"},
      {5, 1, "Mein Lied (live) \u00e4.MP3", "05.mp3"},
      {2, 70001, "long.bin", "02.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localName);
    RawPeer peer(PeerScript{{kOk}});
    ASSERT_TRUE(peer.Start());
    const QByteArray file = PatternBytes(c.size, int(c.slot));
    const QString path = m_files.Write(QString::fromUtf8(c.localName), file);
    ASSERT_FALSE(path.isEmpty());
    CameraMusic music = Music(peer.Port());
    EXPECT_EQ(music.UploadMusicFile(c.slot, path), 1);
    EXPECT_EQ(music.m_lastStatus, 200);

    const Request r = SplitRequest(peer.FirstRequest());
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.line, "POST /music/sdcard_upload.cgi HTTP/1.0");
    // The length counts the multipart frame as well as the file: 188 bytes of frame plus 1000 of
    // song.mp3 make 1188, and an empty file still announces 188.
    const std::string four[] = {
        "Host: 127.0.0.1:" + std::to_string(peer.Port()),
        "Content-Type: multipart/form-data; boundary=" + std::string(kMultipartBoundary),
        "Content-Length: " + std::to_string(188 + c.size),
        "Accept-Encoding: gzip, deflate",
    };
    // Other headers may stand before or after these four, but the four must follow each other in
    // this order, starting at Host. The distance check below keeps at[3] inside the vector.
    auto at = std::find(r.headers.begin(), r.headers.end(), four[0]);
    ASSERT_NE(at, r.headers.end()) << "no Host line";
    ASSERT_GE(r.headers.end() - at, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at[i], four[i]);
    EXPECT_EQ(CountPrefix(r.headers, "Host:"), 1);
    EXPECT_EQ(CountPrefix(r.headers, "Content-Length:"), 1);
    EXPECT_EQ(CountPrefix(r.headers, "Content-Type:"), 1);
    EXPECT_EQ(CountPrefix(r.headers, "Authorization:"), 0);
    EXPECT_EQ(CountPrefix(r.headers, "Expect:"), 0);

    const QByteArray expected = ExpectedUploadBody(c.slotName, file);
    // Stops here on a wrong size, because the substr calls below throw when their start lies
    // beyond the end of the body.
    ASSERT_EQ(r.body.size(), size_t(188 + c.size));
    EXPECT_TRUE(QByteArray::fromStdString(r.body) == expected) << "body differs";
    // Checks the two variable parts at fixed offsets as well: six bytes of slot name at 102 and
    // the file's bytes from 139.
    EXPECT_EQ(r.body.substr(102, 6), c.slotName);
    EXPECT_EQ(r.body.substr(139, size_t(c.size)), file.toStdString());
  }
}

TEST_F(CameraMusicWireTest, UploadResultFollowsTheStatusOnly) {
  struct Case {
    const char* what;
    PeerScript script;
    int32_t result;
  };
  // The split reply breaks inside the status number, "20" and then "0 OK", so a result of 1 shows
  // that the client joins the pieces before it judges the status. It also has no Content-Length
  // and no body. 202 counts as a failure although it is a 2xx code.
  const Case cases[] = {
      {"200", PeerScript{{kOk}}, 1},
      {"202", PeerScript{{Reply(202)}}, 0},
      {"401", PeerScript{{Reply(401)}}, 0},
      {"500", PeerScript{{Reply(500)}}, 0},
      {"200 in pieces", PeerScript{{"HTTP/1.0 20", "0 OK\r\n\r\n"}, std::chrono::milliseconds(50)},
       1},
      {"hang-up without reply", PeerScript{{}, {}, false, true}, 0},
  };
  const QString path = m_files.Write(QStringLiteral("a.mp3"), PatternBytes(500));
  for (const Case& c : cases) {
    RawPeer peer(c.script);
    ASSERT_TRUE(peer.Start());
    CameraMusic music = Music(peer.Port());
    EXPECT_EQ(music.UploadMusicFile(4, path), c.result) << c.what;
  }
  // With no listener there is no reply to take a status from; the test asks only that the result
  // is 0 and that the status is not 200.
  CameraMusic nobody = Music(sonvelle::test::RefusingLoopbackPort());
  EXPECT_EQ(nobody.UploadMusicFile(4, path), 0);
  EXPECT_NE(nobody.m_lastStatus, 200);
}

TEST_F(CameraMusicWireTest, NothingIsSentForAFileThatCannotBeReadWhole) {
  const QString good = m_files.Write(QStringLiteral("good.mp3"), PatternBytes(10));
  // A path longer than 511 bytes whose file exists.
  QString deep = m_files.Folder();
  while (deep.toUtf8().size() < 520) deep += QStringLiteral("/") + QString(100, u'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString longPath = deep + QStringLiteral("/x.mp3");
  {
    QFile f(longPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID3");
  }
  struct Case {
    const char* what;
    QString path;
  };
  // The path with NUL begins with the full name of a good file, so code that stopped reading at
  // the NUL would upload that file and fail this case. A vector is used because the kernel file is
  // added only where it exists.
  std::vector<Case> cases = {
      {"missing file", m_files.Folder() + QStringLiteral("/missing.mp3")},
      {"a folder", m_files.Folder()},
      {"path over 511 bytes", longPath},
      {"path with NUL", good + QChar(0) + QStringLiteral("x")},
      {"empty path", QString()},
  };
  // A kernel file announces 4096 bytes and delivers fewer, as a shrinking file would.
  if (QFile::exists(QStringLiteral("/sys/devices/system/cpu/online")))
    cases.push_back(
        {"fewer bytes than its length", QStringLiteral("/sys/devices/system/cpu/online")});
  for (const Case& c : cases) {
    RawPeer peer(PeerScript{{kOk}});
    ASSERT_TRUE(peer.Start());
    CameraMusic music = Music(peer.Port());
    EXPECT_EQ(music.UploadMusicFile(1, c.path), 0) << c.what;
    EXPECT_EQ(music.m_lastStatus, 0) << c.what;
    // Waits up to 100 ms for a connection that must not come, since a connection made late would
    // escape an immediate count.
    EXPECT_FALSE(peer.WaitForConnections(1, std::chrono::milliseconds(100))) << c.what;
  }
  // The same peer takes the good file, so the refusals above come from the files.
  RawPeer peer(PeerScript{{kOk}});
  ASSERT_TRUE(peer.Start());
  CameraMusic music = Music(peer.Port());
  EXPECT_EQ(music.UploadMusicFile(1, good), 1);
}

// The file's bytes leave as they are read, so a file changed in the middle of its upload must
// not reach the camera as a whole body: the camera only keeps a body that ends with the closing
// boundary. A file replaced by another (as editors save) is sent as it was when the upload began.
TEST_F(CameraMusicWireTest, AFileChangedWhileItIsSentNeverReachesTheCameraWhole) {
  // 16 MiB is large enough that most of the file is still unsent when the first progress call
  // arrives; the check against half the size below confirms this for each run.
  constexpr qsizetype kBytes = 16 * 1024 * 1024;
  const QByteArray original = PatternBytes(kBytes, 3);
  struct Case {
    const char* what;
    std::function<void(const QString& path)> change;
    bool whole;  // the upload succeeds with the original bytes
  };
  // Writing in place keeps the length, and an append leaves the first 16 MiB as they were, so
  // comparing lengths or sent bytes alone would miss one or the other. A rename only moves the
  // name to a new file: a handle already open still reads the original, which is why that case
  // succeeds.
  const Case cases[] = {
      {"cut to half its length",
       [](const QString& path) { ASSERT_EQ(::truncate(path.toUtf8().constData(), kBytes / 2), 0); },
       false},
      {"written over in place at the same length",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.write("JUNK");
       },
       false},
      {"grown by an append",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("more");
       },
       false},
      {"replaced by another file under its name",
       [this](const QString& path) {
         const QString other = m_files.Write(QStringLiteral("other.mp3"), PatternBytes(100, 9));
         ASSERT_EQ(std::rename(other.toUtf8().constData(), path.toUtf8().constData()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    const QString path = m_files.Write(QStringLiteral("song.mp3"), original);
    // Last written long ago, so any write now gives it another time however coarse the clock.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), old, 0), 0);
    RawPeer peer(PeerScript{{kOk}});
    ASSERT_TRUE(peer.Start());
    CameraMusic music = Music(peer.Port());
    uint64_t sentAtChange = 0;
    music.m_uploadProgress = [&](uint64_t sent, uint64_t) {
      // Makes the change once, at the first call that reports sent bytes, while UploadMusicFile is
      // still running.
      if (sentAtChange != 0 || sent == 0) return;
      sentAtChange = sent;
      c.change(path);
    };
    const int32_t result = music.UploadMusicFile(2, path);
    // Zero would mean that the change never ran and the case proved nothing. Staying below 8 MiB
    // means that the truncation removes bytes that had not been sent yet.
    ASSERT_GT(sentAtChange, 0u) << c.what;
    ASSERT_LT(sentAtChange, static_cast<uint64_t>(kBytes / 2)) << c.what;
    const Request r = SplitRequest(peer.FirstRequest());
    const std::string expected = ExpectedUploadBody("02.mp3", original).toStdString();
    if (c.whole) {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_TRUE(r.body == expected) << c.what << ": the body differs from the original file";
    } else {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_EQ(music.m_lastStatus, 444) << c.what;
      EXPECT_EQ(music.m_lastCause, http::RequestCause::BodyUnreadable) << c.what;
      // A full body would have 16777404 bytes, 16777216 of file and 188 of frame. The peer must
      // have received fewer, and no closing boundary among them.
      EXPECT_LT(r.body.size(), expected.size()) << c.what;
      EXPECT_EQ(r.body.find("--" SONVELLE_MULTIPART_BOUNDARY "--"), std::string::npos) << c.what;
    }
  }
}

TEST_F(CameraMusicWireTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  const QString pipe = m_files.NamedPipe(QStringLiteral("pipe.mp3"));
  ASSERT_FALSE(pipe.isEmpty());
  RawPeer peer(PeerScript{{kOk}});
  ASSERT_TRUE(peer.Start());
  CameraMusic music = Music(peer.Port());
  // Starts at -1 so that a call that never stored its result is not mistaken for the expected 0.
  // Reading it afterwards is sound because EndsWithoutAWriter returns only once the call has
  // ended.
  int32_t result = -1;
  EXPECT_TRUE(EndsWithoutAWriter(pipe, [&] { result = music.UploadMusicFile(1, pipe); }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(CameraMusicWireTest, ListPlayAndStopRequestLines) {
  struct Case {
    const char* line;
    std::function<int32_t(CameraMusic&)> run;
  };
  // The expected lines are written out in full, so the order of the query parameters and the
  // two-digit file name count too: PlayMusic(5) must ask for 05.mp3.
  const Case cases[] = {
      {"GET /music/sdcard_music_list.cgi?path=&page=1&pagesize=50 HTTP/1.0",
       [](CameraMusic& m) { return m.FetchMusicList(); }},
      {"GET /music/sdcard_play.cgi?path=/&file=05.mp3&shuffle=no&timer=00:00:00 HTTP/1.0",
       [](CameraMusic& m) { return m.PlayMusic(5); }},
      {"GET /music/sdcard_play.cgi?path=/&file=01.mp3&shuffle=no&timer=00:00:00 HTTP/1.0",
       [](CameraMusic& m) { return m.PlayMusic(1); }},
      {"POST /music/music_stop.cgi HTTP/1.0", [](CameraMusic& m) { return m.StopMusic(); }},
  };
  for (const Case& c : cases) {
    RawPeer peer(PeerScript{{kOk}});
    ASSERT_TRUE(peer.Start());
    CameraMusic music = Music(peer.Port());
    music.m_settings.m_userName = QStringLiteral("admin");  // never sent by these three
    music.m_settings.m_password = QStringLiteral("secret");
    EXPECT_EQ(c.run(music), 1) << c.line;
    const Request r = SplitRequest(peer.FirstRequest());
    ASSERT_TRUE(r.complete) << c.line;
    EXPECT_EQ(r.line, c.line);
    // Holds for the stop request too, which is a POST with neither a body nor a Content-Length
    // line.
    EXPECT_EQ(CountPrefix(r.headers, "Content-Length:"), 0) << c.line;
    EXPECT_EQ(CountPrefix(r.headers, "Authorization:"), 0) << c.line;
    EXPECT_EQ(r.body, "") << c.line;
  }
}

TEST_F(CameraMusicWireTest, OnlyStatus200CountsForListPlayAndStop) {
  using Op = std::function<int32_t(CameraMusic&)>;
  const Op ops[] = {[](CameraMusic& m) { return m.FetchMusicList(); },
                    [](CameraMusic& m) { return m.PlayMusic(2); },
                    [](CameraMusic& m) { return m.StopMusic(); }};
  // Pairs each status with each operation, twelve runs in all, each with its own peer and client.
  for (int status : {200, 202, 401, 500}) {
    for (const Op& op : ops) {
      RawPeer peer(PeerScript{{Reply(status)}});
      ASSERT_TRUE(peer.Start());
      CameraMusic music = Music(peer.Port());
      EXPECT_EQ(op(music), status == 200 ? 1 : 0) << status;
      EXPECT_EQ(music.m_lastStatus, status);
    }
  }
  for (const Op& op : ops) {
    CameraMusic music = Music(sonvelle::test::RefusingLoopbackPort());
    EXPECT_EQ(op(music), 0);
  }
}

TEST_F(CameraMusicWireTest, TheListIsReplacedOnlyBy200) {
  struct Case {
    std::string reply;
    QString after;
  };
  // The explicit length 11 keeps the NUL and "junk" in the reply; the list must end at the NUL,
  // leaving "04.mp3". A 200 with an empty body still replaces the old text, with nothing, while
  // 500 and 202 leave it alone.
  const Case cases[] = {
      {Reply(200, "01.mp3\n03.mp3\n"), QStringLiteral("01.mp3\n03.mp3\n")},
      {Reply(200, std::string("04.mp3\0junk", 11)), QStringLiteral("04.mp3")},
      {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", QString()},
      {Reply(500, "05.mp3"), QStringLiteral("old text")},
      {Reply(202, "05.mp3"), QStringLiteral("old text")},
  };
  for (const Case& c : cases) {
    RawPeer peer(PeerScript{{c.reply}});
    ASSERT_TRUE(peer.Start());
    CameraMusic music = Music(peer.Port());
    music.m_musicList = QStringLiteral("old text");
    music.FetchMusicList();
    EXPECT_EQ(music.m_musicList, c.after) << c.reply;
  }
}

TEST_F(CameraMusicWireTest, WaitCursorAroundPlayOnly) {
  RawPeer peer(PeerScript{{kOk}});
  ASSERT_TRUE(peer.Start());
  CameraMusic music = Music(peer.Port());
  std::vector<std::pair<bool, int>> calls;  // busy, connections seen at that moment
  music.m_waitCursor = [&](bool busy) { calls.push_back({busy, peer.Connections()}); };
  music.PlayMusic(1);
  // Busy must be reported before the connection is made, with a count of 0, and cleared after it,
  // with a count of 1.
  const std::vector<std::pair<bool, int>> expected = {{true, 0}, {false, 1}};
  EXPECT_EQ(calls, expected);
  calls.clear();
  music.StopMusic();
  music.FetchMusicList();
  EXPECT_TRUE(calls.empty());
}

TEST_F(CameraMusicWireTest, UploadProgressReachesTheWholeBody) {
  RawPeer peer(PeerScript{{kOk}});
  ASSERT_TRUE(peer.Start());
  const QString path = m_files.Write(QStringLiteral("p.mp3"), PatternBytes(300000));
  CameraMusic music = Music(peer.Port());
  uint64_t lastSent = 0, lastTotal = 0;
  bool monotonic = true;
  music.m_uploadProgress = [&](uint64_t sent, uint64_t total) {
    // Equal values in a row are allowed; going backwards or past the total is not.
    monotonic = monotonic && sent >= lastSent && sent <= total;
    lastSent = sent;
    lastTotal = total;
  };
  ASSERT_EQ(music.UploadMusicFile(2, path), 1);
  EXPECT_TRUE(monotonic);
  // The total covers the whole body, 300000 bytes of file plus 188 of frame, and the last call
  // must report all of it as sent.
  EXPECT_EQ(lastTotal, 300188u);
  EXPECT_EQ(lastSent, 300188u);
}

}  // namespace
