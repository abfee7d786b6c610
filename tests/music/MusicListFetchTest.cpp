// SPDX-License-Identifier: MIT
// The list request off the caller's thread: its answer, its time limit, an
// abandoned fetch that delivers nothing, and the hosts it may ask on its own.
#include "music/MusicListFetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/RawPeer.h"
#include "tests/support/WaitUntil.h"

namespace {

using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;
using sonvelle::test::WaitUntil;

// Drives the background list request against a raw socket peer and gathers what it delivers. Each
// fetch gets a sink that stores the answer under a mutex and then counts the call; the test polls
// the count and takes the mutex before reading the answer. A peer that hangs stands for a silent
// camera, both for the time limit and for a fetch destroyed midway. The last test is separate and
// checks which hosts may be asked for a given environment variable.
struct Received {
  std::mutex mutex;
  std::optional<MusicListFetch::Answer> answer;
  // Atomic so that the tests can poll it without the mutex.
  std::atomic<int> calls{0};

  // The returned function holds a pointer to this object, so the object must outlive the fetch.
  // The tests declare it first, which destroys it last.
  MusicListFetch::Deliver Sink() {
    return [this](const MusicListFetch::Answer& a) {
      std::lock_guard<std::mutex> lock(mutex);
      answer = a;
      // Counted after the answer is stored and while the lock is held, so a reader that sees the
      // count and then locks finds a complete answer.
      ++calls;
    };
  }
};

ConnectionSettings Camera(uint16_t port) {
  ConnectionSettings s;
  s.m_cameraHost = QStringLiteral("127.0.0.1");
  s.m_cameraPort = port;
  return s;
}

TEST(MusicListFetchTest, DeliversTheAnswerOrItsFailure) {
  const struct {
    const char* name;
    std::string reply;
    bool fetched;
    const char* list;
  } cases[] = {
      {"listed", "HTTP/1.0 200 OK\r\nContent-Length: 14\r\n\r\n01.mp3\n04.mp3\n", true,
       "01.mp3\n04.mp3\n"},
      {"refused", "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n", false, ""},
      {"not http", "hello\r\n\r\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerScript script;
    script.replyChunks = {c.reply};
    RawPeer peer(script);
    ASSERT_TRUE(peer.Start());
    Received got;
    MusicListFetch fetch(Camera(peer.Port()), 10000, got.Sink());
    ASSERT_TRUE(fetch.Started());
    ASSERT_TRUE(WaitUntil([&] { return got.calls.load() == 1; }, 15000));
    std::lock_guard<std::mutex> lock(got.mutex);
    EXPECT_EQ(got.answer->fetched, c.fetched);
    EXPECT_EQ(got.answer->list, QString::fromUtf8(c.list));
    // rfind limited to position 0 is a starts-with test, so headers may follow the request line
    // freely.
    EXPECT_EQ(peer.FirstRequest().rfind(
                  "GET /music/sdcard_music_list.cgi?path=&page=1&pagesize=50 HTTP/1.0\r\n", 0),
              0u);
  }
}

TEST(MusicListFetchTest, ASilentCameraEndsAtTheTimeLimit) {
  PeerScript script;
  script.hang = true;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  Received got;
  MusicListFetch fetch(Camera(peer.Port()), 300, got.Sink());
  ASSERT_TRUE(WaitUntil([&] { return got.calls.load() == 1; }, 15000));
  std::lock_guard<std::mutex> lock(got.mutex);
  // Running out of time is still delivered, once, as a failed answer; only abandoning a fetch is
  // silent.
  EXPECT_FALSE(got.answer->fetched);
  EXPECT_TRUE(peer.WaitForClientClose(0, std::chrono::seconds(5)));
}

TEST(MusicListFetchTest, AnAbandonedFetchClosesItsRequestAndDeliversNothing) {
  PeerScript script;
  script.hang = true;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  Received got;
  {
    // The end of this block destroys the fetch, and that is the abandonment under test. The wait
    // for a connection comes first so that a request is really under way, and the large limit
    // keeps a time-out from closing it instead.
    MusicListFetch fetch(Camera(peer.Port()), 60000, got.Sink());
    ASSERT_TRUE(peer.WaitForConnections(1, std::chrono::seconds(10)));
  }
  EXPECT_TRUE(peer.WaitForClientClose(0, std::chrono::seconds(5)));
  // Read after the peer has seen the close, when the request has already ended.
  EXPECT_EQ(got.calls.load(), 0);
}

class ConfinedSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* was = std::getenv("SONVELLE_DISCOVERY_ADDRS");
    // Copied at once, because setenv may invalidate the pointer from getenv. An unset variable
    // leaves m_saved without a value, so TearDown can unset it again rather than set it to
    // nothing.
    if (was != nullptr) m_saved = was;
  }
  void TearDown() override {
    if (m_saved)
      setenv("SONVELLE_DISCOVERY_ADDRS", m_saved->c_str(), 1);
    else
      unsetenv("SONVELLE_DISCOVERY_ADDRS");
  }
  std::optional<std::string> m_saved;
};

TEST_F(ConfinedSearch, MayAskOnlyHostsTheSearchCouldReach) {
  const struct {
    const char* addrs;  // null: not set
    const char* host;
    bool may;
  } cases[] = {
      {nullptr, "192.0.2.7", true},
      {nullptr, "camera.local", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.3.4.5", true},
      {"127.0.0.1", "192.0.2.7", false},
      {"127.0.0.1", "", false},
      {"127.0.0.1", "localhost", false},
      {"192.0.2.7, 198.51.100.1", "198.51.100.1", true},
      {"192.0.2.7,198.51.100.1", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.8", false},
      {"", "192.0.2.7", false},
  };
  for (const auto& c : cases) {
    if (c.addrs)
      setenv("SONVELLE_DISCOVERY_ADDRS", c.addrs, 1);
    else
      unsetenv("SONVELLE_DISCOVERY_ADDRS");
    // The variable changes from row to row within one process, so the answer must follow its
    // present value and not one remembered from an earlier call.
    EXPECT_EQ(MayAskHost(QString::fromUtf8(c.host)), c.may)
        << (c.addrs ? c.addrs : "(unset)") << " / " << c.host;
  }
}

}  // namespace
