// SPDX-License-Identifier: MIT
#pragma once
// One simulated camera: its identity, its SD card and its HTTP interface (the
// login check, the four music requests and a status page for tests).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "camsim/CameraServer.h"
#include "camsim/CameraStorage.h"
#include "camsim/CamsimOptions.h"

namespace camsim {

struct CameraIdentity {
  std::string name;
  std::string model;
  std::string firmware;
  std::string vendor;
  uint8_t mac[6] = {};
};

struct CameraFaults {
  bool hangUpload = false;
  int status = 0;
  int slowMs = 0;
  bool dropConnection = false;
  // No deadline for a request's line and headers: a camera that slow clients can starve.
  bool waitForHeaders = false;
};

class SimCamera {
 public:
  SimCamera(CameraIdentity identity, CameraFaults faults, std::string user, std::string password,
            std::string storageDir);
  ~SimCamera();
  SimCamera(const SimCamera&) = delete;
  SimCamera& operator=(const SimCamera&) = delete;

  // Binds the HTTP port (0: any free one); false with a reason on failure. The acceptor
  // then takes the connections and hands them to Server().
  bool Bind(const std::string& host, int port, std::string* error);
  CameraServer* Server() { return m_server.get(); }
  // Wakes requests held by a fault, so that their connections can end.
  void Stop();

  uint16_t Port() const { return m_port; }
  const CameraIdentity& Identity() const { return m_identity; }
  const CameraStorage& Storage() const { return m_storage; }

 private:
  void Route();
  bool Delay(const httplib::Request& req, httplib::Response& res);
  bool Faulted(const httplib::Request& req, httplib::Response& res);
  void OnUpload(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& read);
  void OnList(const httplib::Request& req, httplib::Response& res);
  void LogPlay(const std::string& file);  // m_mutex held
  void OnPlay(const httplib::Request& req, httplib::Response& res);
  void OnStop(const httplib::Request& req, httplib::Response& res);
  void OnLogin(const httplib::Request& req, httplib::Response& res);
  void OnStatus(const httplib::Request& req, httplib::Response& res);
  void Count(const char* kind);
  // Waits for up to ms milliseconds, or until Stop; false when stopped.
  bool Wait(int ms);

  CameraIdentity m_identity;
  CameraFaults m_faults;
  std::string m_user;
  std::string m_password;
  CameraStorage m_storage;
  std::unique_ptr<CameraServer> m_server;
  uint16_t m_port = 0;

  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::string m_playing;
  std::string m_lastPlayQuery;
  std::string m_lastUploadError;
  std::map<std::string, int> m_requests;
  // The latest plays and stops with their wall-clock times, oldest first, for tests that ask
  // what played when; an empty file is a stop.
  struct LoggedPlay {
    std::string file;
    uint64_t atMs = 0;
  };
  std::deque<LoggedPlay> m_playLog;
};

}  // namespace camsim
