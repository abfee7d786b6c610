// SPDX-License-Identifier: MIT
#pragma once
// An in-process camera whose answers follow a script, for the job cases the
// simulator has no fault for: each request of a kind takes the next scripted
// reply, and the last reply repeats.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

struct ScriptedReply {
  ScriptedReply(int s = 200, std::string b = {}) : status(s), body(std::move(b)) {}
  int status;
  std::string body;
};

class ScriptedCamera {
 public:
  ScriptedCamera(std::vector<ScriptedReply> uploads, std::vector<ScriptedReply> lists);
  ~ScriptedCamera();
  ScriptedCamera(const ScriptedCamera&) = delete;
  ScriptedCamera& operator=(const ScriptedCamera&) = delete;

  bool Start();
  uint16_t Port() const { return m_port; }
  // "upload NAME" (the form's file name) and "list", in arrival order.
  std::vector<std::string> Log() const;

 private:
  ScriptedReply Next(std::vector<ScriptedReply>& script, size_t& used);

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  std::vector<ScriptedReply> m_uploads, m_lists;
  size_t m_uploadsUsed = 0, m_listsUsed = 0;
  std::vector<std::string> m_log;
};
