// SPDX-License-Identifier: MIT
#pragma once
// A TCP peer on 127.0.0.1 for wire tests: records every byte a client sends on
// each connection and answers with scripted bytes, optionally in pieces with
// pauses, or never (a hanging server), or by hanging up.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvelle::test {

struct PeerScript {
  // Written in order once the request is in; an empty list writes nothing.
  std::vector<std::string> replyChunks;
  // Pause before each chunk after the first.
  std::chrono::milliseconds pause{0};
  // Keep the connection open without answering until the peer stops.
  bool hang = false;
  // Close right after the request is in, without a byte of reply.
  bool closeWithoutReply = false;
  // Wait for the request's blank line and its Content-Length body before replying.
  bool awaitRequest = true;
  // After the reply: close (the client reads to the end), keep the connection
  // open and silent (a stall), or reset it.
  enum class End { Close, Stall, Reset };
  End end = End::Close;
};

class RawPeer {
 public:
  explicit RawPeer(PeerScript script);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // Binds an ephemeral port on 127.0.0.1 and starts serving; false when it cannot.
  bool Start();
  uint16_t Port() const { return port_; }
  void Stop();

  // Bytes received on each connection so far, in the order the connections came.
  std::vector<std::string> Requests() const;
  // Bytes of the first connection, or empty when there was none.
  std::string FirstRequest() const;
  int Connections() const;
  // Waits until at least n connections have been accepted.
  bool WaitForConnections(int n, std::chrono::milliseconds limit) const;
  // Waits until the client has closed the connection of that index.
  bool WaitForClientClose(int index, std::chrono::milliseconds limit) const;

 private:
  void Serve();
  void Handle(int fd, size_t index);
  // Reads what is available into the record; false at end of stream or on stop.
  bool ReadSome(int fd, size_t index, int timeoutMs);
  bool RequestComplete(size_t index) const;
  bool WriteAll(int fd, const std::string& bytes);
  bool Stopping() const;

  PeerScript script_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::vector<bool> clientClosed_;
  bool stopping_ = false;
};

// An ephemeral TCP port on 127.0.0.1 that was free a moment ago, for a server to listen on
// (RefusingLoopbackPort, in PortHold.h, is one that nobody serves).
uint16_t FreeLoopbackPort();
// True when something accepts TCP connections on 127.0.0.1:port.
bool PortAccepts(uint16_t port);

}  // namespace sonvelle::test
