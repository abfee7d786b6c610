// SPDX-License-Identifier: MIT
// Discovery as it happens on a real LAN: the finder in namespace A broadcasts over a veth
// pair to the simulated camera in namespace B, which is reachable by nothing else, and the
// camera's HTTP interface is then used across the same link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include "finder/DiscoveryWire.h"
#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/netns/NetnsPair.h"
#include "tests/music/MusicFiles.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

// Stands for "B's veth address" and "the subnet's broadcast address" in the tables below.
constexpr const char* kPeer = "@peer";
constexpr const char* kSubnetBroadcast = "@broadcast";

// Unsets a variable of this process for the life of the object, for the finder run in-process.
class UnsetEnv {
 public:
  explicit UnsetEnv(const char* name) : m_name(name) {
    if (const char* value = std::getenv(name)) m_saved = value;
    unsetenv(name);
  }
  ~UnsetEnv() {
    if (m_saved) setenv(m_name, m_saved->c_str(), 1);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_saved;
};

class FinderNetnsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (m_pair.Create(&why)) return;
    if (m_pair.Unsupported())
      GTEST_SKIP() << "cannot make network namespaces here, so no real broadcast: " << why;
    FAIL() << why;
  }

  std::string Resolve(const char* text) const {
    if (std::strcmp(text, kPeer) == 0) return m_pair.AddressB();
    if (std::strcmp(text, kSubnetBroadcast) == 0) return m_pair.Broadcast();
    return text;
  }

  // The simulator inside B on the default discovery port, which is free there.
  std::unique_ptr<CamSimProcess> StartCameraInB(std::vector<std::string> flags,
                                                std::vector<std::string> env = {}) {
    InNamespace b(m_pair.NameB());
    EXPECT_TRUE(b.Entered()) << b.Error();
    if (!b.Entered()) return nullptr;
    env.push_back("SONVELLE_DISCOVERY_PORT=" + std::to_string(pelq::kDefaultDiscoveryPort));
    return std::make_unique<CamSimProcess>(std::move(flags), std::move(env));
  }

  // sonvelle-cli inside A with the probe destinations of a user's machine (nothing set), or
  // the given list; the port is left at its default so that both sides must agree on it.
  CliResult RunCliInA(const QStringList& args, const char* addresses = nullptr) {
    CliRunOptions options;
    options.timeoutMs = 15000;
    options.env = QStringList{QStringLiteral("SONVELLE_DISCOVERY_PORT"),
                              QStringLiteral("SONVELLE_DISCOVERY_ADDRS")};
    if (addresses != nullptr)
      options.env.append(QStringLiteral("SONVELLE_DISCOVERY_ADDRS=") +
                         QString::fromStdString(Resolve(addresses)));
    // A proxy of this machine cannot be reached from inside A; the camera is on A's own link.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
      options.env.append(QLatin1String(name));
    InNamespace a(m_pair.NameA());
    EXPECT_TRUE(a.Entered()) << a.Error();
    if (!a.Entered()) return {};
    return RunCli(args, options);
  }

  NetnsPair m_pair;
};

struct BroadcastCase {
  const char* label;
  const char* addresses;  // SONVELLE_DISCOVERY_ADDRS in A; nullptr: unset
  const char* bind;       // the simulator's --bind in B
  int count;              // cameras the simulator serves
  bool found;
};

void PrintTo(const BroadcastCase& c, std::ostream* out) { *out << c.label; }

class FinderNetnsDiscover : public FinderNetnsTest,
                            public testing::WithParamInterface<BroadcastCase> {};

TEST_P(FinderNetnsDiscover, ListsTheCamerasOfTheOtherHostOnceEach) {
  const BroadcastCase& c = GetParam();
  const auto sim = StartCameraInB({"--bind", Resolve(c.bind), "--count", std::to_string(c.count)});
  ASSERT_TRUE(sim && sim->Started()) << (sim ? sim->Error() : "");
  ASSERT_EQ(sim->Count(), static_cast<size_t>(c.count));

  const CliResult r = RunCliInA(
      {QStringLiteral("discover"), QStringLiteral("--json"), QStringLiteral("--all")}, c.addresses);
  if (!c.found) {
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Camera not found!")) << r.err.toStdString();
    return;
  }
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << "\ncamera: " << sim->Stderr();
  const QList<QByteArray> lines = r.out.trimmed().split('\n');
  std::set<std::string> macs;
  for (const QByteArray& line : lines) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // The command line shows a MAC as colon-joined pairs; the simulator knows it as twelve digits.
    const std::string mac = o["mac"].toString().remove(u':').toStdString();
    size_t i = 0;
    while (i < sim->Count() && sim->Camera(i).mac != mac) ++i;
    ASSERT_LT(i, sim->Count()) << "not a camera of the simulator: " << line.toStdString();
    // The address is the one the reply came from: B's end of the link, whatever the camera bound.
    EXPECT_EQ(o["ip"].toString().toStdString(), m_pair.AddressB()) << line.toStdString();
    EXPECT_EQ(o["port"].toInt(), sim->Port(i)) << line.toStdString();
    EXPECT_EQ(o["name"].toString().toStdString(), sim->Camera(i).name);
    EXPECT_EQ(o["model"].toString(), QStringLiteral("QVM-445T"));
    EXPECT_TRUE(macs.insert(mac).second) << "listed twice: " << line.toStdString();
  }
  EXPECT_EQ(macs.size(), sim->Count()) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    FinderNetns, FinderNetnsDiscover,
    testing::Values(
        // Every broadcast address of A and 255.255.255.255 reach B: each camera still once.
        BroadcastCase{"EveryDestinationOfAUserMachine", nullptr, kPeer, 3, true},
        BroadcastCase{"SubnetBroadcastAlone", kSubnetBroadcast, kPeer, 1, true},
        BroadcastCase{"UnicastToThePeer", kPeer, kPeer, 1, true},
        BroadcastCase{"LimitedBroadcastAlone", "255.255.255.255", kPeer, 1, true},
        BroadcastCase{"CameraBoundToAnyAddress", nullptr, "0.0.0.0", 2, true},
        // The bed itself: A's loopback does not lead to B.
        BroadcastCase{"LoopbackOfAOnly", "127.0.0.1", kPeer, 1, false},
        // A camera serving on its own loopback could not be reached from A, so it stays silent.
        BroadcastCase{"CameraOnItsLoopbackStaysSilent", nullptr, "127.0.0.1", 1, false}),
    [](const testing::TestParamInfo<BroadcastCase>& info) {
      return std::string(info.param.label);
    });

// A camera on a subnet of its own behind B, routed from A but beyond every broadcast of A:
// the plain search misses it, a search target finds it, and the address shown is its own.
TEST_F(FinderNetnsTest, ARoutedCameraIsFoundOnlyThroughASearchTarget) {
  std::string routed = m_pair.AddressB();
  routed.replace(0, routed.find('.', 3), "10.232");  // 10.231.X.2 -> 10.232.X.2
  const std::string range = routed.substr(0, routed.rfind('.')) + ".0/30";
  const ProgramResult added =
      RunIp({"-n", m_pair.NameB(), "addr", "add", routed + "/32", "dev", "lo"});
  ASSERT_EQ(added.status, 0) << added.output;
  const auto sim = StartCameraInB({"--bind", routed, "--discovery-bind", routed});
  ASSERT_TRUE(sim && sim->Started()) << (sim ? sim->Error() : "");

  const QStringList discover = {QStringLiteral("discover"), QStringLiteral("--json"),
                                QStringLiteral("--all")};
  const CliResult plain = RunCliInA(discover);
  EXPECT_EQ(plain.exitCode, 1) << plain.out.toStdString();
  EXPECT_TRUE(plain.err.contains("Camera not found!")) << plain.err.toStdString();

  const CliResult targeted =
      RunCliInA(discover + QStringList{QStringLiteral("--target"), QString::fromStdString(range)});
  ASSERT_EQ(targeted.exitCode, 0) << targeted.err.toStdString() << "\ncamera: " << sim->Stderr();
  const QJsonObject o = QJsonDocument::fromJson(targeted.out.trimmed()).object();
  EXPECT_EQ(o["ip"].toString().toStdString(), routed) << targeted.out.toStdString();
  EXPECT_EQ(o["port"].toInt(), sim->Port());
}

TEST_F(FinderNetnsTest, MusicRequestsCrossTheLink) {
  const auto sim = StartCameraInB({"--bind", m_pair.AddressB()});
  ASSERT_TRUE(sim && sim->Started()) << (sim ? sim->Error() : "");
  MusicFiles files;
  const QByteArray song = QByteArray("ID3") + PatternBytes(6000, 4);
  const QString path = files.Write(QStringLiteral("song.mp3"), song);
  ASSERT_FALSE(path.isEmpty());
  const QString camera =
      QString::fromStdString(m_pair.AddressB()) + u':' + QString::number(sim->Port());

  const CliResult upload = RunCliInA({QStringLiteral("upload"), QStringLiteral("--camera"), camera,
                                      QStringLiteral("--slot"), QStringLiteral("3"), path});
  ASSERT_EQ(upload.exitCode, 0) << upload.err.toStdString();
  EXPECT_TRUE(ReadWhole(QString::fromStdString(sim->StorageDir()) + QStringLiteral("/03.mp3")) ==
              song);
  const CliResult list = RunCliInA({QStringLiteral("list"), QStringLiteral("--camera"), camera});
  EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
  EXPECT_EQ(list.out, "03.mp3\n");
  const CliResult play = RunCliInA({QStringLiteral("play"), QStringLiteral("--camera"), camera,
                                    QStringLiteral("--slot"), QStringLiteral("3")});
  EXPECT_EQ(play.exitCode, 0) << play.err.toStdString();
  InNamespace a(m_pair.NameA());
  ASSERT_TRUE(a.Entered()) << a.Error();
  EXPECT_EQ(sim->Status()["playing"].toString(), QStringLiteral("03.mp3"));
}

// The finder library itself in A: found by broadcast, then the login check over HTTP to B.
TEST_F(FinderNetnsTest, LoginCheckReachesTheFoundCamera) {
  const auto sim = StartCameraInB({"--bind", m_pair.AddressB(), "--user", "op"},
                                  {"SONVELLE_CAMSIM_PASSWORD=s3cret"});
  ASSERT_TRUE(sim && sim->Started()) << (sim ? sim->Error() : "");
  const UnsetEnv addresses("SONVELLE_DISCOVERY_ADDRS");
  const UnsetEnv port("SONVELLE_DISCOVERY_PORT");
  InNamespace a(m_pair.NameA());
  ASSERT_TRUE(a.Entered()) << a.Error();

  FinderReceiver receiver;
  const std::unique_ptr<PelqSearch, void (*)(PelqHandle)> search(PelqCreateSearch(0),
                                                                 PelqDestroySearch);
  const PelqWindow window = receiver.Window();
  ASSERT_EQ(PelqSetNotifyWindow(search.get(), &window, 1174), 0);
  ASSERT_EQ(PelqStartSearch(search.get(), 1), 0);
  ASSERT_TRUE(receiver.WaitDone(5s));
  const std::vector<CameraBytes> cameras = receiver.Cameras();
  ASSERT_EQ(cameras.size(), 1u);
  const CameraBytes& record = cameras[0];
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + PELQ_OFFSET_IP),
               m_pair.AddressB().c_str());
  EXPECT_EQ(pelq::GetLe16(record.data() + PELQ_OFFSET_PORT), sim->Port());
  const int32_t index = PelqGetCameraIndex(search.get(), record.data() + PELQ_OFFSET_MAC);
  ASSERT_EQ(index, 0);

  ASSERT_EQ(PelqSetLogin(search.get(), index, "op", "s3cret"), 0);
  EXPECT_EQ(PelqCheckLogin(search.get(), index), 0);
  ASSERT_EQ(PelqSetLogin(search.get(), index, "op", "s3cre"), 0);
  EXPECT_EQ(PelqCheckLogin(search.get(), index), 1);
  EXPECT_EQ(sim->Status()["requests"].toObject()["login"].toInt(), 2) << sim->Stderr();
}

}  // namespace
}  // namespace sonvelle::test
