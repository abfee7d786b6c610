// SPDX-License-Identifier: MIT
#pragma once
// The camera's four music requests. The desktop main window owns one of these;
// the command-line companion makes its own. Each returns 1 only for status 200.
#include <QString>
#include <cstdint>
#include <functional>

#include "http/RequestControl.h"
#include "music/ConnectionSettings.h"
#include "music/MusicSlots.h"

class UploadBody;

// The receive time-out (ms) an upload puts in place of the user's while it runs; a
// fleet run holds it once for the whole process (platform::receive_timeout::HoldForProcess).
constexpr uint32_t kUploadReceiveTimeoutMs = 30000000;

class CameraMusic {
 public:
  ConnectionSettings m_settings;
  QString m_musicList;  // text of the last successful list response
  // The last list response may hold more than m_musicList: it came without Content-Length
  // and filled the reading's cap, or a NUL byte ended the text before its last byte.
  bool m_listCapped = false;
  bool m_listHadNul = false;

  // Shown around PlayMusic's request; the command line leaves it empty.
  std::function<void(bool busy)> m_waitCursor;
  // Observes the upload body as it is sent: bytes sent so far and the body's size.
  std::function<void(uint64_t sent, uint64_t total)> m_uploadProgress;

  int32_t UploadMusicFile(uint32_t slot, const QString& path);
  // The same upload with a body built beforehand, which many cameras may share.
  int32_t UploadMusicBody(const UploadBody& body);
  int32_t FetchMusicList();
  int32_t PlayMusic(int32_t slot);
  int32_t StopMusic();

  // Lets another thread abandon the request in flight and every later one; not owned.
  http::RequestControl* m_control = nullptr;

  // Status of the last request (the engine's own numbers included), for messages.
  int32_t m_lastStatus = 0;
  // Why the last request failed; None when it got 200 or none went out.
  http::RequestCause m_lastCause = http::RequestCause::None;
  // For RequestCause::Store: why the settings store failed, naming its path.
  QString m_lastStoreError;
};
