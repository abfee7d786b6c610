// SPDX-License-Identifier: MIT
#pragma once
// A running sonvelle-camsim for a test: started from SONVELLE_BIN_DIR with the given
// flags and a private discovery port, stopped with SIGTERM when the object goes.
//
//   CamSimProcess sim({"--count", "3", "--model", "QVM-410T"});
//   ASSERT_TRUE(sim.Started()) << sim.Error();
//   ... sim.Host(1), sim.Port(1), sim.StorageDir(1), sim.Status(1)["playing"] ...
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QJsonObject>

#include "tests/support/PortHold.h"

namespace sonvelle::test {

struct CamSimCamera {
  std::string host;
  uint16_t port = 0;
  std::string name;
  std::string mac;  // twelve upper-case hex digits
  std::string storage;
  std::string rtsp;  // the stream's URL with --rtsp, else empty
};

struct HttpReply {
  int status = 0;    // 0: no answer (no connection, or the peer hung up or stalled)
  std::string head;  // status line and header lines
  std::string body;
};

// Path of a program in SONVELLE_BIN_DIR.
std::string BinPath(const std::string& program);
// One HTTP/1.0 exchange over a plain socket; extraHeaders are whole lines ending in CR LF.
HttpReply HttpExchange(const std::string& host, uint16_t port, const std::string& method,
                       const std::string& target, const std::string& body = {},
                       const std::string& extraHeaders = {}, int timeoutMs = 10000);

class CamSimProcess {
 public:
  // env: extra "NAME=VALUE" entries for the simulator; SONVELLE_DISCOVERY_PORT is set to a
  // free port unless env names one. Waits up to startTimeoutMs for the "ready" line.
  explicit CamSimProcess(std::vector<std::string> flags = {}, std::vector<std::string> env = {},
                         int startTimeoutMs = 10000);
  ~CamSimProcess();
  CamSimProcess(const CamSimProcess&) = delete;
  CamSimProcess& operator=(const CamSimProcess&) = delete;

  bool Started() const { return m_started; }
  // Why it did not start, with what the simulator wrote on stderr.
  std::string Error() const;
  std::string Stderr() const;

  size_t Count() const { return m_cameras.size(); }
  const CamSimCamera& Camera(size_t index = 0) const { return m_cameras.at(index); }
  const std::string& Host(size_t index = 0) const { return Camera(index).host; }
  uint16_t Port(size_t index = 0) const { return Camera(index).port; }
  const std::string& StorageDir(size_t index = 0) const { return Camera(index).storage; }
  uint16_t DiscoveryPort() const { return m_discoveryPort; }
  pid_t Pid() const { return m_pid; }

  HttpReply Fetch(const std::string& method, const std::string& target, size_t index = 0,
                  const std::string& body = {}, const std::string& extraHeaders = {}) const;
  // GET /status of one camera, parsed; an empty object when it cannot be had.
  QJsonObject Status(size_t index = 0) const;

  // SIGTERM, then waits (SIGKILL after 5 s). Returns the exit status, or 128 + signal
  // when it was killed; -1 when it never ran. Later calls return the same value.
  int Stop();
  // Stop, and then keep every camera's port held for this object's life: a camera gone, whose
  // address refuses connections rather than reaching a simulator that a test beside started.
  // False when a port was taken by another server in the moment between.
  bool StopAndHoldPorts();

 private:
  bool ReadStartLines(int timeoutMs);

  pid_t m_pid = -1;
  int m_stdout = -1;
  std::string m_stderrPath;
  std::string m_error;
  bool m_started = false;
  int m_exitStatus = -1;
  uint16_t m_discoveryPort = 0;
  std::vector<CamSimCamera> m_cameras;
  std::vector<std::unique_ptr<TcpPortHold>> m_heldPorts;
};

// A camera as after an address change (DHCP): started with flags and env, remembered by save
// (a `discover --save` run; true when it succeeded) at its first port, then started again under
// the same name and MAC at another port, while the first one, gone, holds its port. camera is
// null, with a test failure recorded, when a start or the save fails.
struct MovedCamera {
  std::unique_ptr<CamSimProcess> gone;
  std::unique_ptr<CamSimProcess> camera;
};
MovedCamera StartMovedCamera(const std::vector<std::string>& flags,
                             const std::vector<std::string>& env,
                             const std::function<bool()>& save);

}  // namespace sonvelle::test
