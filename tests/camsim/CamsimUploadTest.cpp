// The simulated camera's upload check, fed the exact request the desktop program sends
// (HTTP/1.0, fixed boundary, one part) and variations of it, over a plain socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

const std::string kBoundary = "---------------------------7d8337291c0cd8";

std::string FormBody(const std::string& fileName, const std::string& bytes, const std::string& field = "upload",
                     const std::string& boundary = kBoundary) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" + fileName +
         "\"\r\nContent-Type: audio/mpeg\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
}

std::string FormHeaders(size_t length, const std::string& boundary = kBoundary) {
  return "Content-Type: multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " + std::to_string(length) +
         "\r\nAccept-Encoding: gzip, deflate\r\n";
}

HttpReply Upload(const CamSimProcess& sim, const std::string& body, const std::string& headers) {
  return sim.Fetch("POST", "/music/sdcard_upload.cgi", 0, body, headers);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(i * 7));
  return bytes;  // every byte value, CR LF and dashes included
}

TEST(CamsimUpload, TheProgramsRequestStoresTheFileUnderItsSlotName) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string bytes = AllBytes();
  for (const char* slot : {"01.mp3", "03.mp3", "05.mp3"}) {
    const std::string body = FormBody(slot, bytes);
    ASSERT_EQ(body.size(), 188 + bytes.size());
    const HttpReply reply = Upload(sim, body, FormHeaders(body.size()));
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(ReadFile(sim.StorageDir() + "/" + slot), bytes) << slot;
  }
  const std::string empty = FormBody("02.mp3", "");
  EXPECT_EQ(Upload(sim, empty, FormHeaders(empty.size())).status, 200);
  EXPECT_EQ(ReadFile(sim.StorageDir() + "/02.mp3"), "");
  EXPECT_EQ(DirEntries(sim.StorageDir()), (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3", "05.mp3"}));
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 4);
}

struct BadUpload {
  const char* label;
  std::string body;
  std::string headers;  // empty: the right headers for the body
  const char* reason;   // a part of the reason the camera gives
};

void PrintTo(const BadUpload& c, std::ostream* out) { *out << c.label; }

std::string Good(const std::string& slot = "04.mp3") { return FormBody(slot, "new bytes"); }

class CamsimBadUpload : public testing::TestWithParam<BadUpload> {};

TEST_P(CamsimBadUpload, IsRefusedWithAReasonAndKeepsTheStoredFile) {
  const BadUpload& c = GetParam();
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string old = FormBody("04.mp3", "old bytes");
  ASSERT_EQ(Upload(sim, old, FormHeaders(old.size())).status, 200);

  const HttpReply reply = Upload(sim, c.body, c.headers.empty() ? FormHeaders(c.body.size()) : c.headers);
  EXPECT_EQ(reply.status, 400);
  EXPECT_NE(reply.body.find(c.reason), std::string::npos) << reply.body;
  EXPECT_EQ(ReadFile(sim.StorageDir() + "/04.mp3"), "old bytes");
  EXPECT_EQ(DirEntries(sim.StorageDir()), std::vector<std::string>{"04.mp3"}) << "a stray file was written";
}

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
        BadUpload{"BodyBoundaryDiffers", FormBody("04.mp3", "x", "upload", "other"), "", "boundary"},
        BadUpload{"HeaderWithoutBoundary", Good(), "Content-Type: multipart/form-data\r\nContent-Length: 196\r\n", "boundary"},
        BadUpload{"NotMultipart", Good(), "Content-Type: audio/mpeg\r\nContent-Length: 196\r\n", "multipart"},
        BadUpload{"NoClosingLine", Good().substr(0, Good().size() - 49) + "\r\n", "", "closing"},
        BadUpload{"TwoParts",
                  "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"04.mp3\"\r\n\r\na\r\n--" +
                      kBoundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"05.mp3\"\r\n\r\nb\r\n--" +
                      kBoundary + "--\r\n",
                  "", "more than one part"},
        // The announced length ends the body early: the form is cut and refused.
        BadUpload{"AnnouncedLengthShort", Good(), FormHeaders(Good().size() - 10), "closing"}),
    [](const testing::TestParamInfo<BadUpload>& info) { return std::string(info.param.label); });

// Sends the bytes and hangs up without waiting for an answer.
void SendAndHangUp(uint16_t port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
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
  SendAndHangUp(sim.Port(), "POST /music/sdcard_upload.cgi HTTP/1.0\r\n" + FormHeaders(body.size()) + "\r\n" +
                                body.substr(0, 50000));
  std::string error;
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
