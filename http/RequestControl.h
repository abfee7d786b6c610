// SPDX-License-Identifier: MIT
#pragma once
// What a caller may hand the request engine beyond its sixteen arguments: a way
// to abandon requests from another thread, and why the last request failed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace http {

// Why a request did not end with status 200 or 202, as far as the engine can tell.
enum class RequestCause {
  None,             // the request got 200 or 202 and its body, or has not run
  BadUrl,           // the URL could not be split; nothing was sent
  NameNotResolved,  // the host name has no address
  Refused,          // nothing accepts connections at that address and port
  Dropped,          // the connection was reset or dropped
  NoAnswer,         // no answer within the time limit or the receive time-out
  NotHttp,          // the answer is not HTTP
  CutShort,         // the body ended before its Content-Length
  TooLarge,         // the body announced is larger than any camera reply; not read
  Status,           // the camera answered with another status
  Cancelled,        // abandoned by Cancel
  Store,            // the settings store failed before the request; nothing was sent
  BodyUnreadable,   // the body's file could not be read whole while it was sent
  Other,            // the platform failed otherwise
};

class RequestControl {
 public:
  // Safe from any thread: the request in flight is closed at once and ends with
  // 408, and so does every later request made with this control.
  void Cancel();
  bool Cancelled() const { return m_cancelled.load(); }
  // Why the last request made with this control failed.
  RequestCause LastCause() const { return m_cause.load(); }

  // The engine's side: a wait that Cancel must end, and the cause of a request.
  void Attach(std::mutex* mutex, std::condition_variable* wake);
  void Detach();
  void SetCause(RequestCause cause) { m_cause.store(cause); }

  // What the last body handed over held: its bytes as received (the buffer is longer), and
  // whether an answer without Content-Length filled the buffer, so that more may have followed.
  int64_t BodyReceived() const { return m_bodyReceived.load(); }
  bool BodyCapped() const { return m_bodyCapped.load(); }
  void SetBody(int64_t received, bool capped) {
    m_bodyReceived.store(received);
    m_bodyCapped.store(capped);
  }

 private:
  std::atomic<bool> m_cancelled{false};
  std::atomic<RequestCause> m_cause{RequestCause::None};
  std::atomic<int64_t> m_bodyReceived{0};
  std::atomic<bool> m_bodyCapped{false};
  std::mutex m_mutex;
  std::mutex* m_waitMutex = nullptr;
  std::condition_variable* m_wake = nullptr;
};

}  // namespace http
