// SPDX-License-Identifier: MIT
// The simulated camera's list, play, stop and status requests, its fault flags, its
// command line, and its life as a process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <chrono>
#include <fstream>

#include "music/MultipartBoundary.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

const std::string kRequestsBoundary = kMultipartBoundary;
const std::string kPlay = "/music/sdcard_play.cgi?path=/&file=%s&shuffle=no&timer=00:00:00";
const std::string kList = "/music/sdcard_music_list.cgi?path=&page=1&pagesize=50";

std::string PlayTarget(const std::string& file) {
  std::string target = kPlay;
  return target.replace(target.find("%s"), 2, file);
}

HttpReply UploadSlot(const CamSimProcess& sim, const std::string& slot, const std::string& bytes,
                     size_t camera = 0) {
  const std::string body = "--" + kRequestsBoundary +
                           "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" +
                           slot + "\"\r\nContent-Type: audio/mpeg\r\n\r\n" + bytes + "\r\n--" +
                           kRequestsBoundary + "--\r\n";
  return sim.Fetch("POST", "/music/sdcard_upload.cgi", camera, body,
                   "Content-Type: multipart/form-data; boundary=" + kRequestsBoundary +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");
}

TEST(CamsimRequests, ListPlayStopFollowWhatIsStored) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  HttpReply list = sim.Fetch("GET", kList);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, "");
  EXPECT_EQ(sim.Fetch("GET", PlayTarget("02.mp3")).status, 404);

  ASSERT_EQ(UploadSlot(sim, "05.mp3", "five").status, 200);
  ASSERT_EQ(UploadSlot(sim, "02.mp3", "two!").status, 200);
  // A file the card held already (put there by someone else) is listed and playable too.
  std::ofstream(sim.StorageDir() + "/song.mp3") << "x";
  list = sim.Fetch("GET", kList);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, "02.mp3\n05.mp3\nsong.mp3\n");

  EXPECT_EQ(sim.Fetch("GET", PlayTarget("05.mp3")).status, 200);
  QJsonObject status = sim.Status();
  EXPECT_EQ(status["playing"].toString(), "05.mp3");
  EXPECT_EQ(status["lastPlayQuery"].toString(), "path=/&file=05.mp3&shuffle=no&timer=00:00:00");
  // A missing slot is refused and what plays keeps playing.
  EXPECT_EQ(sim.Fetch("GET", PlayTarget("03.mp3")).status, 404);
  for (const char* hostile : {"../05.mp3", ".upload-05.mp3", "05.mp3%00x", "", "/etc/passwd"})
    EXPECT_EQ(sim.Fetch("GET", PlayTarget(hostile)).status, 404) << hostile;
  EXPECT_EQ(sim.Status()["playing"].toString(), "05.mp3");

  EXPECT_EQ(sim.Fetch("POST", "/music/music_stop.cgi").status, 200);
  status = sim.Status();
  EXPECT_EQ(status["playing"].toString(), "");
  const QJsonArray files = status["files"].toArray();
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0].toObject()["name"].toString(), "02.mp3");
  EXPECT_EQ(files[0].toObject()["size"].toInt(), 4);
  const QJsonObject requests = status["requests"].toObject();
  EXPECT_EQ(requests["upload"].toInt(), 2);
  EXPECT_EQ(requests["list"].toInt(), 2);
  EXPECT_EQ(requests["play"].toInt(), 8);
  EXPECT_EQ(requests["stop"].toInt(), 1);
}

TEST(CamsimRequests, ManyCamerasKeepTheirOwnCards) {
  CamSimProcess sim(
      {"--count", "3", "--name", "Door", "--mac", "02:00:00:00:00:FF", "--model", "QVM-410T"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(sim.Count(), 3u);
  const char* macs[] = {"0200000000FF", "020000000100", "020000000101"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sim.Camera(i).name, "Door-" + std::to_string(i + 1));
    EXPECT_EQ(sim.Camera(i).mac, macs[i]);
    EXPECT_EQ(sim.StorageDir(i).substr(sim.StorageDir(i).rfind('/')),
              "/cam" + std::to_string(i + 1));
    EXPECT_EQ(sim.Status(i)["model"].toString(), "QVM-410T");
  }
  EXPECT_NE(sim.Port(0), sim.Port(1));
  ASSERT_EQ(UploadSlot(sim, "01.mp3", "only here", 1).status, 200);
  EXPECT_EQ(sim.Fetch("GET", kList, 1).body, "01.mp3\n");
  EXPECT_EQ(sim.Fetch("GET", kList, 0).body, "");
  EXPECT_EQ(sim.Fetch("GET", kList, 2).body, "");
}

struct FaultCase {
  const char* label;
  std::vector<std::string> flags;
  int uploadStatus;  // 0: no answer at all
  int listStatus;
  bool stored;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.label; }

class CamsimFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CamsimFault, ShowsOnTheMusicRequestsOnly) {
  const FaultCase& c = GetParam();
  CamSimProcess sim(c.flags);
  ASSERT_TRUE(sim.Started()) << sim.Error();
  EXPECT_EQ(UploadSlot(sim, "01.mp3", "bytes").status, c.uploadStatus);
  EXPECT_EQ(sim.Fetch("GET", kList).status, c.listStatus);
  EXPECT_EQ(access((sim.StorageDir() + "/01.mp3").c_str(), F_OK) == 0, c.stored);
  // The status page answers whatever the faults, so tests can look inside.
  EXPECT_EQ(sim.Fetch("GET", "/status").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CamsimFault,
    testing::Values(FaultCase{"None", {}, 200, 200, true},
                    FaultCase{"Status500", {"--status", "500"}, 500, 500, false},
                    FaultCase{"Status202", {"--status", "202"}, 202, 202, false},
                    FaultCase{"DropConnection", {"--drop-connection"}, 0, 0, false},
                    FaultCase{"Slow", {"--slow-ms", "200"}, 200, 200, true}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

TEST(CamsimFaults, SlowAnswersAfterItsDelay) {
  CamSimProcess sim({"--slow-ms", "400"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sim.Fetch("POST", "/music/music_stop.cgi").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

TEST(CamsimFaults, HungUploadNeverAnswersYetTheSimulatorStopsCleanly) {
  CamSimProcess sim({"--hang-upload"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string body = "--" + kRequestsBoundary + "--\r\n";
  const HttpReply reply = HttpExchange(
      sim.Host(), sim.Port(), "POST", "/music/sdcard_upload.cgi", body,
      "Content-Type: multipart/form-data; boundary=" + kRequestsBoundary + "\r\n", 1000);
  EXPECT_EQ(reply.status, 0) << "a hung upload answered";
  EXPECT_EQ(sim.Fetch("GET", kList).status, 200);
  std::thread late([&] {
    HttpExchange(sim.Host(), sim.Port(), "POST", "/music/sdcard_upload.cgi", body,
                 "Content-Type: multipart/form-data; boundary=" + kRequestsBoundary + "\r\n",
                 10000);
  });
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sim.Stop(), 0) << sim.Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the hung upload held the simulator";
  late.join();
}

TEST(CamsimProcess, DefaultStorageIsPrivateAndRemovedOnExit) {
  std::string storage;
  {
    CamSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    storage = sim.StorageDir();
    ASSERT_EQ(UploadSlot(sim, "01.mp3", "x").status, 200);
    struct stat info;
    ASSERT_EQ(stat(storage.c_str(), &info), 0);
    EXPECT_EQ(sim.Stop(), 0);
  }
  EXPECT_NE(access(storage.c_str(), F_OK), 0) << storage << " was left behind";
}

TEST(CamsimProcess, GivenStorageIsKeptAndReused) {
  char dir[] = "/tmp/camsim-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string storage = std::string(dir) + "/card";
  {
    CamSimProcess sim({"--storage", storage});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    EXPECT_EQ(sim.StorageDir(), storage);
    ASSERT_EQ(UploadSlot(sim, "03.mp3", "kept").status, 200);
  }
  CamSimProcess again({"--storage", storage});
  ASSERT_TRUE(again.Started()) << again.Error();
  EXPECT_EQ(again.Fetch("GET", kList).body, "03.mp3\n");
  again.Stop();
  unlink((storage + "/03.mp3").c_str());
  rmdir(storage.c_str());
  rmdir(dir);
}

struct BadCommandLine {
  std::vector<std::string> flags;
  std::vector<std::string> env;
  const char* message;
};

TEST(CamsimProcess, BadCommandLinesEndWithStatus2AndSayWhy) {
  const std::vector<BadCommandLine> cases = {
      {{"--bogus"}, {}, "unknown option"},
      {{"--count", "0"}, {}, "--count"},
      {{"--count", "many"}, {}, "--count"},
      {{"--http-port", "70000"}, {}, "--http-port"},
      {{"--http-port", "65535", "--count", "2"}, {}, "65535"},
      {{"--mac", "02:00:00"}, {}, "--mac"},
      {{"--name", std::string(64, 'n')}, {}, "--name"},
      {{"--model", std::string(32, 'm')}, {}, "--model"},
      {{"--bind", "localhost"}, {}, "--bind"},
      {{"--http-port"}, {}, "needs a value"},
      {{"--hang-upload=yes"}, {}, "takes no value"},
      {{}, {"SONVELLE_DISCOVERY_PORT=0"}, "SONVELLE_DISCOVERY_PORT"},
  };
  for (const BadCommandLine& c : cases) {
    CamSimProcess sim(c.flags, c.env);
    EXPECT_FALSE(sim.Started());
    EXPECT_EQ(sim.Stop(), 2) << c.message;
    EXPECT_NE(sim.Stderr().find(c.message), std::string::npos) << sim.Stderr();
  }
}

TEST(CamsimProcess, BusyHttpPortIsAnErrorNotAHang) {
  CamSimProcess first;
  ASSERT_TRUE(first.Started()) << first.Error();
  CamSimProcess second({"--http-port", std::to_string(first.Port())});
  EXPECT_FALSE(second.Started());
  EXPECT_EQ(second.Stop(), 1);
  EXPECT_NE(second.Stderr().find("cannot listen"), std::string::npos) << second.Stderr();
}

TEST(CamsimProcess, PasswordNeverReachesItsOutput) {
  CamSimProcess sim({}, {"SONVELLE_CAMSIM_PASSWORD=hunter2-secret"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  EXPECT_EQ(
      sim.Fetch("GET", "/login.cgi", 0, {}, "Authorization: Basic YWRtaW46aHVudGVyMi1zZWNyZXQ=\r\n")
          .status,
      200);
  EXPECT_EQ(sim.Fetch("GET", "/login.cgi", 0, {}, "Authorization: Basic YWRtaW46\r\n").status, 401);
  EXPECT_EQ(sim.Fetch("GET", "/status").body.find("hunter2"), std::string::npos);
  sim.Stop();
  EXPECT_EQ(sim.Stderr().find("hunter2"), std::string::npos);
}

struct NameBytes {
  const char* label;
  std::string bytes;  // the camera name as given on the command line
  QString shown;      // what the status page must say
};

TEST(CamsimProcess, StatusIsValidUtf8WhateverBytesTheNamesHold) {
  const std::vector<NameBytes> cases = {
      {"Latin1", "Caf\xe9", QString::fromUtf8("Caf\u00e9")},
      {"Utf8", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
       QString::fromUtf8("Caf\u00e9 \u20ac \U0001F3B5")},
      {"Overlong", "a\xc0\xaf", QString::fromUtf8("a\u00c0\u00af")},
      {"Surrogate", "\xed\xa0\x80", QString::fromUtf8("\u00ed\u00a0\u0080")},
      {"CutSequence", "x\xe2\x82", QString::fromUtf8("x\u00e2\u0082")},
      {"BeyondUnicode", "\xf4\x90\x80\x80", QString::fromUtf8("\u00f4\u0090\u0080\u0080")},
  };
  for (const NameBytes& c : cases) {
    CamSimProcess sim({"--name", c.bytes});
    ASSERT_TRUE(sim.Started()) << c.label << ": " << sim.Error();
    // A file put on the card by someone else, its name in Latin-1.
    std::ofstream(sim.StorageDir() + "/b\xe9.mp3") << "x";
    const HttpReply reply = sim.Fetch("GET", "/status");
    ASSERT_EQ(reply.status, 200) << c.label;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(QByteArray::fromStdString(reply.body));
    EXPECT_FALSE(utf8.hasError()) << c.label << ": the status page is not valid UTF-8";
    QJsonParseError error{};
    const QJsonObject status =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << c.label;
    EXPECT_EQ(status["name"].toString(), c.shown) << c.label;
    EXPECT_EQ(status["files"].toArray()[0].toObject()["name"].toString(),
              QString::fromUtf8("b\u00e9.mp3"))
        << c.label;
  }
}

}  // namespace
}  // namespace sonvelle::test
