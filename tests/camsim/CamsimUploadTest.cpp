// SPDX-License-Identifier: MIT
// The simulated camera's upload check, fed the exact request the desktop program sends
// (HTTP/1.0, fixed boundary, one part) and variations of it, over a plain socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <QJsonArray>
#include "music/MultipartBoundary.h"
#include "tests/camsim/RawClient.h"

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

// Posts multipart upload forms to a simulator process and judges each by three things: the HTTP
// status, the bytes in the storage directory and the names left there. FormBody and FormHeaders
// build a correct request, which Upload sends whole; the bad cases swap in a damaged body or other
// headers. Tests that must break off or stream a request write to a socket themselves. A simulator
// works on its own time, so what follows a cut or unfinished upload is polled for, up to 500 times
// with 10 ms between tries.
const std::string kBoundary = kMultipartBoundary;

// The defaults give the correct form, so a case overrides just the piece it wants wrong. File
// bytes go in unescaped, and an empty string still gives a complete part with no data.
std::string FormBody(const std::string& fileName, const std::string& bytes,
                     const std::string& field = "upload", const std::string& boundary = kBoundary) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"" + fileName + "\"\r\nContent-Type: audio/mpeg\r\n\r\n" + bytes +
         "\r\n--" + boundary + "--\r\n";
}

// The length is a parameter rather than taken from a body, so a caller can announce fewer bytes
// than it sends, or more. It has to count the whole form with its delimiters, not just the file.
std::string FormHeaders(size_t length, const std::string& boundary = kBoundary) {
  return "Content-Type: multipart/form-data; boundary=" + boundary +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nAccept-Encoding: gzip, deflate\r\n";
}

// Body and headers stay separate so that they can contradict each other, as several of the bad
// cases need.
HttpReply Upload(const CamSimProcess& sim, const std::string& body, const std::string& headers) {
  return sim.Fetch("POST", "/music/sdcard_upload.cgi", 0, body, headers);
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Where that
// matters the callers also look at DirEntries.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Hidden names are listed too, since only the two directory links are skipped; that is how a
// leftover temporary file shows up. A directory that cannot be opened gives an empty list.
std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order, and the callers compare with lists in sorted order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string AllBytes() {
  std::string bytes;
  // 7 and 256 share no factor, so 256 steps reach each byte value once and the 4096 steps reach
  // each 16 times.
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(i * 7));
  return bytes;  // every byte value, CR LF and dashes included
}

TEST(CamsimUpload, TheProgramsRequestStoresTheFileUnderItsSlotName) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string bytes = AllBytes();
  for (const char* slot : {"01.mp3", "03.mp3", "05.mp3"}) {
    const std::string body = FormBody(slot, bytes);
    // 188 is the form around the data for a six-character file name: 139 bytes before it and 49
    // after. That pins the boundary at 41 characters, because 106 bytes of the form are other text
    // and the boundary occurs twice. Other sizes in these tests build on it.
    ASSERT_EQ(body.size(), 188 + bytes.size());
    const HttpReply reply = Upload(sim, body, FormHeaders(body.size()));
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(ReadFile(sim.StorageDir() + "/" + slot), bytes) << slot;
  }
  const std::string empty = FormBody("02.mp3", "");
  EXPECT_EQ(Upload(sim, empty, FormHeaders(empty.size())).status, 200);
  // This would hold for a missing file as well; the directory listing that follows proves 02.mp3
  // was created.
  EXPECT_EQ(ReadFile(sim.StorageDir() + "/02.mp3"), "");
  EXPECT_EQ(DirEntries(sim.StorageDir()),
            (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3", "05.mp3"}));
  // Three slots with data and one empty file make four requests.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 4);
}

TEST(CamsimUpload, ALargeFileArrivesWholeWhatEverItHolds) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Near-delimiters everywhere, so that pieces of the body end inside them.
  std::string bytes;
  // The prefix is 0 to 40 characters of a 41-character boundary, so a full delimiter never appears
  // in the data. The run of q has 0 to 96 characters; since 97 and 41 share no factor, the two
  // lengths keep meeting in new pairs for 3977 rounds, which shifts the near-delimiters against
  // any fixed read size.
  for (int i = 0; bytes.size() < 3000000; ++i)
    bytes += std::string(static_cast<size_t>(i % 97), 'q') + "\r\n--" +
             kBoundary.substr(0, static_cast<size_t>(i % 41));
  const std::string body = FormBody("02.mp3", bytes);
  const HttpReply reply = Upload(sim, body, FormHeaders(body.size()));
  EXPECT_EQ(reply.status, 200) << reply.body;
  // EXPECT_EQ would print both strings on a mismatch, about 3 MB each.
  EXPECT_TRUE(ReadFile(sim.StorageDir() + "/02.mp3") == bytes) << "the stored file differs";
}

struct BadUpload {
  // Becomes the last piece of the gtest name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* label;
  std::string body;
  std::string headers;  // empty: the right headers for the body
  const char* reason;   // a part of the reason the camera gives
};

// gtest finds this through the argument's namespace, so it has to stay beside BadUpload. Without
// it a parameter would be shown as the raw bytes of the struct.
void PrintTo(const BadUpload& c, std::ostream* out) { *out << c.label; }

// The data is as long as the "old bytes" stored beforehand, so only a comparison of content, not
// of size, can tell whether the file was replaced.
std::string Good(const std::string& slot = "04.mp3") { return FormBody(slot, "new bytes"); }

// A body whose file holds the boundary delimiter after `offset` bytes of file data.
std::string SecondPartAt(size_t offset) {
  // The inner delimiter ends in CR LF, which announces another part, where the closing one ends in
  // two dashes. The callers choose offsets just below a power of two: 4096 - 3 puts CR, LF and one
  // dash before the 4 KiB mark of the file data and the rest after it.
  return FormBody(
      "04.mp3", std::string(offset, 'd') + "\r\n--" + kBoundary + "\r\n" + std::string(5000, 'e'));
}

class CamsimBadUpload : public testing::TestWithParam<BadUpload> {};

// A good upload comes first, so that a refusal has something to lose. Each case has its own
// simulator and so starts without files from another.
TEST_P(CamsimBadUpload, IsRefusedWithAReasonAndKeepsTheStoredFile) {
  const BadUpload& c = GetParam();
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string old = FormBody("04.mp3", "old bytes");
  ASSERT_EQ(Upload(sim, old, FormHeaders(old.size())).status, 200);

  // With no headers given the announced length is right, which leaves the form itself as the only
  // cause for refusal.
  const HttpReply reply =
      Upload(sim, c.body, c.headers.empty() ? FormHeaders(c.body.size()) : c.headers);
  EXPECT_EQ(reply.status, 400);
  EXPECT_NE(reply.body.find(c.reason), std::string::npos) << reply.body;
  EXPECT_EQ(ReadFile(sim.StorageDir() + "/04.mp3"), "old bytes");
  // The exact list also catches a file under another name, such as the 06.mp3 of SlotSix or the
  // second part's 05.mp3 in TwoParts.
  EXPECT_EQ(DirEntries(sim.StorageDir()), std::vector<std::string>{"04.mp3"})
      << "a stray file was written";
}

// Each case changes one thing about a good form and names a word of the expected reason, so a
// refusal for another cause fails. The cuts follow from the sizes: NoClosingLine drops the 49
// bytes of the closing delimiter and puts back a bare line end. NoClosingAfterLargeFile keeps
// 300100 bytes, which is 139 of part header and 299961 of data, so the form stops inside the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CamsimBadUpload,
    testing::Values(
        BadUpload{"SlotSix", Good("06.mp3"), "", "file name"},
        BadUpload{"SlotZero", Good("00.mp3"), "", "file name"},
        BadUpload{"OneDigit", Good("4.mp3"), "", "file name"},
        BadUpload{"PathInName", Good("../04.mp3"), "", "file name"},
        BadUpload{"UpperCaseExtension", Good("04.MP3"), "", "file name"},
        BadUpload{"LocalFileName", Good("song.mp3"), "", "file name"},
        BadUpload{"WrongField", FormBody("04.mp3", "x", "file"), "", "upload"},
        BadUpload{"BodyBoundaryDiffers", FormBody("04.mp3", "x", "upload", "other"), "",
                  "boundary"},
        BadUpload{"HeaderWithoutBoundary", Good(),
                  "Content-Type: multipart/form-data\r\nContent-Length: 196\r\n", "boundary"},
        BadUpload{"NotMultipart", Good(), "Content-Type: audio/mpeg\r\nContent-Length: 196\r\n",
                  "multipart"},
        BadUpload{"NoClosingLine", Good().substr(0, Good().size() - 49) + "\r\n", "", "closing"},
        BadUpload{"TwoParts",
                  "--" + kBoundary +
                      "\r\nContent-Disposition: form-data; name=\"upload\"; "
                      "filename=\"04.mp3\"\r\n\r\na\r\n--" +
                      kBoundary +
                      "\r\nContent-Disposition: form-data; name=\"upload\"; "
                      "filename=\"05.mp3\"\r\n\r\nb\r\n--" +
                      kBoundary + "--\r\n",
                  "", "more than one part"},
        // The announced length ends the body early: the form is cut and refused.
        BadUpload{"AnnouncedLengthShort", Good(), FormHeaders(Good().size() - 10), "closing"},
        // A second part hidden where the body arrives in several pieces is still seen.
        BadUpload{"SecondPartAfter4KiB", SecondPartAt(4096 - 3), "", "more than one part"},
        BadUpload{"SecondPartAfter16KiB", SecondPartAt(16384 - 1), "", "more than one part"},
        BadUpload{"SecondPartAfter64KiB", SecondPartAt(65536 - 7), "", "more than one part"},
        BadUpload{"NoClosingAfterLargeFile",
                  FormBody("04.mp3", std::string(300000, 'z')).substr(0, 300100), "", "closing"},
        BadUpload{"LongPartHeader",
                  "--" + kBoundary + "\r\nX: " + std::string(9000, 'h') + "\r\n\r\nx\r\n--" +
                      kBoundary + "--\r\n",
                  "", "no complete header"}),
    [](const testing::TestParamInfo<BadUpload>& info) { return std::string(info.param.label); });

// Sends the bytes and hangs up without waiting for an answer.
void SendAndHangUp(uint16_t port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The blocking socket takes the whole request in one call. MSG_NOSIGNAL turns a connection
  // closed by the peer into a failed assertion instead of a SIGPIPE that ends the test program.
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(CamsimUpload, CutConnectionKeepsThePreviousFile) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string old = FormBody("01.mp3", "old bytes");
  ASSERT_EQ(Upload(sim, old, FormHeaders(old.size())).status, 200);
  // The request promises far more body than it brings before the client goes away.
  const std::string body = FormBody("01.mp3", std::string(100000, 'n'));
  // The headers announce 100188 bytes and 50000 follow, so the server is still waiting for body
  // when the connection ends.
  SendAndHangUp(sim.Port(), "POST /music/sdcard_upload.cgi HTTP/1.0\r\n" +
                                FormHeaders(body.size()) + "\r\n" + body.substr(0, 50000));
  std::string error;
  // Nobody is left to receive an answer, so the failure can only be seen in the status, some time
  // after the hang-up.
  for (int i = 0; i < 500 && error.empty(); ++i) {
    error = sim.Status()["lastUploadError"].toString().toStdString();
    if (error.empty()) usleep(10000);
  }
  EXPECT_NE(error.find("could not be read"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(sim.StorageDir() + "/01.mp3"), "old bytes");
  EXPECT_EQ(DirEntries(sim.StorageDir()), std::vector<std::string>{"01.mp3"});
}

}  // namespace
}  // namespace sonvelle::test

namespace sonvelle::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Follows the macros the compiler predefines when address or thread sanitizing is on.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A body of `size` file bytes, made as it is sent, so the test holds none of it.
bool SendUpload(uint16_t port, const std::string& slot, size_t size, std::string* reply) {
  // Builds the same form as FormBody but in two halves, because the length must be announced
  // before the data exists: 16 MiB of data gives 16777216 + 188 = 16777404.
  const std::string head = "--" + kBoundary +
                           "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" +
                           slot + "\"\r\nContent-Type: audio/mpeg\r\n\r\n";
  const std::string tail = "\r\n--" + kBoundary + "--\r\n";
  const int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  bool ok = SendAll(fd, "POST /music/sdcard_upload.cgi HTTP/1.0\r\n" +
                            FormHeaders(head.size() + size + tail.size()) + "\r\n" + head);
  const std::string block(1 << 20, 'm');
  // The counter moves by whole blocks and may pass the size; the min cuts the last block so that
  // exactly the announced number of bytes goes out.
  for (size_t sent = 0; ok && sent < size; sent += block.size())
    ok = SendAll(fd, block.substr(0, std::min(block.size(), size - sent)));
  ok = ok && SendAll(fd, tail);
  // The reply is written only after everything was sent. After a failure it stays as the caller
  // left it, which the caller can tell by an empty string.
  if (ok) *reply = ReadUntilClosed(fd, 60000);
  close(fd);
  return ok;
}

TEST(CamsimUpload, ConcurrentLargeUploadsAreStreamedNotHeld) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  constexpr int kUploads = 16;
  constexpr size_t kSize = 16u << 20;
  // The peak never falls during a process's life, so it is read before the first upload to leave
  // out what starting up took.
  const long baseline = PeakRssKiB(sim.Pid());
  // Sized before the threads start: each writes its own element without a lock, and growing the
  // vector would move the elements under them.
  std::vector<std::string> replies(kUploads);
  std::vector<std::thread> senders;
  for (int i = 0; i < kUploads; ++i)
    senders.emplace_back([&, i] {
      // The index is captured by value because the loop goes on changing it. Sixteen uploads share
      // five slots, 01 getting four and the others three, so uploads to one slot can overlap. The
      // result is not looked at here; a failed send leaves an empty reply, whose status is 0.
      SendUpload(sim.Port(), "0" + std::to_string(i % 5 + 1) + ".mp3", kSize, &replies[i]);
    });
  for (std::thread& sender : senders) sender.join();
  for (const std::string& reply : replies) EXPECT_EQ(StatusOf(reply), 200) << reply;
  // 256 MiB went in; what the simulator held at its peak is buffers, not bodies. (A sanitizer
  // build's allocator keeps freed memory aside, so its peak says nothing about the program.)
  const long peak = PeakRssKiB(sim.Pid());
  // A peak that could not be read would otherwise slip under the limit below.
  EXPECT_GT(peak, 0);
  if (!kSanitized) {
    // 32 MiB is room for two of the sixteen bodies.
    EXPECT_LT(peak - baseline, 32 * 1024) << "peak RSS " << peak << " KiB, at start " << baseline;
  }
  const QJsonArray files = sim.Status()["files"].toArray();
  ASSERT_EQ(files.size(), 5);
  for (const QJsonValue& file : files)
    EXPECT_EQ(file.toObject()["size"].toInteger(), static_cast<qint64>(kSize));
  EXPECT_EQ(DirEntries(sim.StorageDir()).size(), 5u) << "temporary files were left";
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool IsUploadTemp(const std::string& name) { return name.rfind(".upload-", 0) == 0; }

TEST(CamsimUpload, UploadFilesLeftByAKilledSimulatorAreRemovedAtStart) {
  // mkdtemp writes the final name into this array, so it cannot be a string literal. The test owns
  // the directory because it has to outlive the first simulator.
  char dir[] = "/tmp/camsim-stale-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string storage = dir;
  {
    CamSimProcess sim({"--storage", storage});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const int fd = ConnectLoopback(sim.Port());
    ASSERT_GE(fd, 0);
    const std::string body = FormBody("03.mp3", std::string(4 << 20, 'k'));
    // A quarter of the body goes out and the socket stays open, which holds the upload in progress
    // until the kill.
    ASSERT_TRUE(SendAll(fd, "POST /music/sdcard_upload.cgi HTTP/1.0\r\n" +
                                FormHeaders(body.size()) + "\r\n" + body.substr(0, 1 << 20)));
    // The file is on its way to the card while the body streams in.
    bool storing = false;
    for (int i = 0; i < 500 && !storing; ++i) {
      const auto names = DirEntries(storage);
      storing = std::any_of(names.begin(), names.end(), IsUploadTemp);
      if (!storing) usleep(10000);
    }
    ASSERT_TRUE(storing) << "no temporary file while the upload streams in";
    // SIGKILL cannot be caught, so the simulator gets no chance to remove its temporary file.
    kill(sim.Pid(), SIGKILL);
    EXPECT_EQ(sim.Stop(), 128 + SIGKILL);
    // Closed only now: a hang-up before the kill would be an ordinary cut upload, after which no
    // file is left behind.
    close(fd);
  }
  const auto left = DirEntries(storage);
  // Without a leftover the second start would have nothing to remove and would prove nothing.
  ASSERT_EQ(std::count_if(left.begin(), left.end(), IsUploadTemp), 1)
      << "the killed simulator left no file to clean";
  // Two near misses for the clean-up: a dot file without the upload prefix, and an mp3 that is no
  // slot name. Each stream is closed at the end of its statement, so the files are complete before
  // the next start.
  std::ofstream(storage + "/.hidden") << "kept";
  std::ofstream(storage + "/song.mp3") << "kept";
  {
    CamSimProcess again({"--storage", storage});
    ASSERT_TRUE(again.Started()) << again.Error();
    EXPECT_EQ(DirEntries(storage), (std::vector<std::string>{".hidden", "song.mp3"}));
    EXPECT_NE(again.Stderr().find("removed 1 unfinished upload file"), std::string::npos)
        << again.Stderr();
  }
  // rmdir removes only an empty directory.
  for (const std::string& name : DirEntries(storage)) unlink((storage + "/" + name).c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace sonvelle::test
