// SPDX-License-Identifier: MIT
// The exact bytes the engine puts on the wire, read by a raw peer: default
// header lines, a caller's complete header text, Authorization forms, verbs.
#include <gtest/gtest.h>

#include <QByteArray>

#include "music/MultipartBoundary.h"
#include "tests/http/engine/EngineCall.h"
#include "tests/platform/inet/PrivateReceiveTimeout.h"
#include "tests/support/RawPeer.h"

namespace {

using sonvelle::test::EngineCall;
using sonvelle::test::EngineRun;
using sonvelle::test::kAgentLine;
using sonvelle::test::kOk;
using sonvelle::test::RawPeer;
using sonvelle::test::WithPort;

// Compares what the engine sends, byte for byte, with requests written out by hand. Rows are built
// before any peer exists, so they hold {PORT} in the URL, the header text and the expected bytes;
// the main test starts a peer, fills in its port and runs each row through both entries. Three
// further tests cover long credentials, progress reports for a large body, and URLs that must fail
// before a connection is opened.
struct WireCase {
  const char* name;
  EngineCall call;  // url and headers may hold {PORT}
  std::string expected;
  // Rows that leave it out get false from this initialiser.
  bool portFromDefault = false;  // the URL names port 0; defaultPort carries the peer's
};

EngineCall Get(const char* path) {
  return EngineCall{QStringLiteral("http://127.0.0.1:{PORT}") + QLatin1String(path)};
}

// Takes the call by value and returns the changed copy, so a row can be written as one expression.
// The change is a plain function pointer, so the lambdas passed here cannot capture anything.
EngineCall With(EngineCall call, void (*change)(EngineCall&)) {
  change(call);
  return call;
}

// kAgentLine is constant in each file that includes its header and is defined above this table, so
// it is already initialised when the rows are put together. It is the last header line in every
// row, also after a caller's own text.
const WireCase kCases[] = {
    {"GET with an empty header text carries Host with its port, then Accept",
     Get("/music/music_list.cgi"),
     "GET /music/music_list.cgi HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" +
         kAgentLine + "\r\n"},
    {"absent header text builds the same lines",
     With(Get("/x?a=1&b=2"), [](EngineCall& c) { c.headers.reset(); }),
     "GET /x?a=1&b=2 HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" + kAgentLine + "\r\n"},
    {"empty verb means GET", With(Get("/v"), [](EngineCall& c) { c.verb = QString(); }),
     "GET /v HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" + kAgentLine + "\r\n"},
    {"lower-case post is sent as given, without a body no Content-Length",
     With(Get("/music/music_stop.cgi"), [](EngineCall& c) { c.verb = QStringLiteral("post"); }),
     "post /music/music_stop.cgi HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" +
         kAgentLine + "\r\n"},
    {"POST with credentials and a body",
     With(Get("/up"),
          [](EngineCall& c) {
            c.verb = QStringLiteral("POST");
            c.userName = QStringLiteral("user");
            c.password = QStringLiteral("pass");
            // The Content-Length of 3 in the expected request comes from this text; the row sets
            // no header text of its own.
            c.body = "abc";
          }),
     "POST /up HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n"
     "Authorization: Basic dXNlcjpwYXNz\r\nContent-Length: 3\r\n" +
         kAgentLine + "\r\nabc"},
    {"empty user and empty password still authorise, as the lone colon",
     With(Get("/a"),
          [](EngineCall& c) {
            // Both are present but empty, so the engine encodes the single colon between them,
            // which is Og== in Base64. The next two rows leave one of them absent and expect no
            // Authorization line.
            c.userName = QString();
            c.password = QString();
          }),
     "GET /a HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\nAuthorization: Basic Og==\r\n" +
         kAgentLine + "\r\n"},
    {"a user without a password gives no Authorization",
     With(Get("/a"), [](EngineCall& c) { c.userName = QStringLiteral("admin"); }),
     "GET /a HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" + kAgentLine + "\r\n"},
    {"a password without a user gives no Authorization",
     With(Get("/a"), [](EngineCall& c) { c.password = QStringLiteral("secret"); }),
     "GET /a HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" + kAgentLine + "\r\n"},
    {"a caller's complete header text goes out unchanged, nothing added",
     With(Get("/music/sdcard_upload.cgi"),
          [](EngineCall& c) {
            c.verb = QStringLiteral("POST");
            // The text must end in a line break, because the agent line follows it directly. Its
            // Content-Length has to agree with the five bytes of the body, as the engine adds none
            // of its own here.
            c.headers = QStringLiteral(
                            "Host: 127.0.0.1:{PORT}\r\n"
                            "Content-Type: multipart/form-data; boundary=") +
                        kMultipartBoundary +
                        QStringLiteral("\r\nContent-Length: 5\r\nX-Last: 1\r\n");
            // These credentials must leave no trace: the expected request has no Authorization
            // line, since a complete header text is sent as it is.
            c.userName = QStringLiteral("admin");
            c.password = QStringLiteral("pw");
            c.body = "12345";
          }),
     "POST /music/sdcard_upload.cgi HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\n"
     "Content-Type: multipart/form-data; boundary=" +
         std::string(kMultipartBoundary) + "\r\nContent-Length: 5\r\nX-Last: 1\r\n" + kAgentLine +
         "\r\n12345"},
    {"port 0 in the URL takes defaultPort, in the Host line too",
     EngineCall{QStringLiteral("http://127.0.0.1:0/p")},
     "GET /p HTTP/1.0\r\nHost: 127.0.0.1:{PORT}\r\nAccept: */*\r\n" + kAgentLine + "\r\n", true},
};

class EngineWire : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(settings_.Ready()); }
  sonvelle::test::PrivateReceiveTimeout settings_;
};

TEST_F(EngineWire, SendsExactlyTheseBytes) {
  for (const WireCase& c : kCases)
    for (const sonvelle::test::Entry entry : sonvelle::test::kEntries) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(sonvelle::test::EntryName(entry));
      RawPeer peer({{kOk}});
      ASSERT_TRUE(peer.Start());
      // The table is constant and each run has a new port, so the placeholders are filled in on a
      // copy.
      EngineCall call = c.call;
      call.url = WithPort(call.url, peer.Port());
      // An absent header text must stay absent, and reading an empty optional would be undefined.
      if (call.headers) call.headers = WithPort(*call.headers, peer.Port());
      // Such a row has port 0 in its URL and no placeholder, so the peer can be reached only
      // through defaultPort.
      if (c.portFromDefault) call.defaultPort = peer.Port();
      EngineRun run(call, entry);
      EXPECT_EQ(run->status, 200);
      EXPECT_EQ(run->Bytes(), std::string("ok\0", 3));
      EXPECT_EQ(peer.FirstRequest(), WithPort(c.expected, peer.Port()));
    }
}

// The reference encoding comes from Qt's Base64, on one line.
TEST_F(EngineWire, LongCredentialsGoOnOneAuthorizationLine) {
  // With the colon these make 57, 192, 351 and 5001 bytes, that is 76, 256, 468 and 6668 Base64
  // characters. MIME encoders break lines after 76, so all but the first would be split by such an
  // encoder.
  const struct {
    int userLength;
    int passwordLength;
  } sizes[] = {{28, 28}, {100, 91}, {150, 200}, {2000, 3000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.userLength + size.passwordLength + 1);
    RawPeer peer({{kOk}});
    ASSERT_TRUE(peer.Start());
    EngineCall call = Get("/");
    call.url = WithPort(call.url, peer.Port());
    call.userName = QString(size.userLength, QLatin1Char('u'));
    call.password = QString(size.passwordLength, QLatin1Char('p'));
    EngineRun run(call);
    EXPECT_EQ(run->status, 200);
    const QByteArray plain = (*call.userName + QLatin1Char(':') + *call.password).toLatin1();
    // The line breaks on both sides are part of the search, so a value that was folded or cut
    // short is not found.
    const std::string line = "\r\nAuthorization: Basic " + plain.toBase64().toStdString() + "\r\n";
    const std::string request = peer.FirstRequest();
    EXPECT_NE(request.find(line), std::string::npos) << request.substr(0, 400);
  }
}

TEST_F(EngineWire, ReportsTheBodyAsItLeaves) {
  RawPeer peer({{kOk}});
  ASSERT_TRUE(peer.Start());
  std::vector<uint64_t> sent;
  // The call keeps only a pointer to this, so it has to outlive the run. With a time limit the
  // sending happens on another thread, but the call returns only after that thread is done, so the
  // vector can be read afterwards without a lock.
  const platform::inet::SendProgress progress = [&](uint64_t now, uint64_t total) {
    EXPECT_EQ(total, 300000u);
    sent.push_back(now);
  };
  EngineCall call = Get("/up");
  call.url = WithPort(call.url, peer.Port());
  call.verb = QStringLiteral("POST");
  call.body.assign(300000, 'b');
  call.timeLimitMs = 10000;
  call.progress = &progress;
  EngineRun run(call);
  EXPECT_EQ(run->status, 200);
  // Calling back() on an empty vector is undefined, so the test has to stop here if no report
  // came.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 300000u);
  const std::string request = peer.FirstRequest();
  // What follows the blank line is the body: the total less the offset of the blank line and its
  // four bytes. The reported total counts these bytes alone, not the headers.
  EXPECT_EQ(request.size() - request.find("\r\n\r\n") - 4, 300000u);
}

TEST_F(EngineWire, AnUnsplittableUrlOpensNothing) {
  RawPeer peer({{kOk}});
  ASSERT_TRUE(peer.Start());
  const char* urls[] = {"http://127.0.0.1:{PORT}x/", "127.0.0.1:{PORT}/x",
                        "http://[127.0.0.1:{PORT}/", "", "http://:{PORT}/"};
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    EngineCall call{WithPort(QString::fromUtf8(url), peer.Port())};
    // If the engine dropped a port it could not read and used the default, it would reach this
    // listening peer and be noticed.
    call.defaultPort = peer.Port();
    EngineRun run(call);
    EXPECT_EQ(run->status, http::kStatusBadUrl);
    EXPECT_TRUE(run->OutputsUntouched());
  }
  // One wait after the loop covers all five URLs, since they share the peer; false means that no
  // connection came within 300 ms.
  EXPECT_FALSE(peer.WaitForConnections(1, std::chrono::milliseconds(300)));
}

}  // namespace
