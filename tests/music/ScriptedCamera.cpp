// SPDX-License-Identifier: MIT
#include "tests/music/ScriptedCamera.h"

#include <httplib.h>

#include "tests/support/WaitUntil.h"

// Runs an HTTP server on a loopback port that answers uploads and list requests from two scripts
// and logs them in the order they are handled. The constructor only registers the handlers; Start
// binds the port and runs the accept loop on a thread of its own, and the destructor stops and
// joins it. One mutex covers the log and both script positions, since handlers run on server
// threads while the test reads the log.
ScriptedCamera::ScriptedCamera(std::vector<ScriptedReply> uploads, std::vector<ScriptedReply> lists)
    : m_server(std::make_unique<httplib::Server>()),
      m_uploads(std::move(uploads)),
      m_lists(std::move(lists)) {
  m_server->Post(
      "/music/sdcard_upload.cgi", [this](const httplib::Request& q, httplib::Response& r) {
        // "?" in the log means that the form had no part named "upload".
        const std::string name = q.has_file("upload") ? q.get_file_value("upload").filename : "?";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back("upload " + name);
        const ScriptedReply reply = Next(m_uploads, m_uploadsUsed);
        r.status = reply.status;
        r.set_content(reply.body, "text/plain");
      });
  m_server->Get("/music/sdcard_music_list.cgi",
                [this](const httplib::Request&, httplib::Response& r) {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_log.push_back("list");
                  const ScriptedReply reply = Next(m_lists, m_listsUsed);
                  r.status = reply.status;
                  r.set_content(reply.body, "text/plain");
                });
}

ScriptedCamera::~ScriptedCamera() {
  // The thread stays inside the accept loop until the server stops, so joining first would wait
  // for ever. If Start was not called or could not bind, there is no thread to join.
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
}

bool ScriptedCamera::Start() {
  // Bound before the thread starts, so the port is known by the time Start returns.
  const int port = m_server->bind_to_any_port("127.0.0.1");
  if (port <= 0) return false;
  m_port = static_cast<uint16_t>(port);
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // Stopping works only once the accept loop runs.
  return sonvelle::test::WaitUntil([this] { return m_server->is_running(); }, 5000);
}

std::vector<std::string> ScriptedCamera::Log() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_log;
}

ScriptedReply ScriptedCamera::Next(std::vector<ScriptedReply>& script, size_t& used) {
  if (script.empty()) return {500, "no script"};
  // The caller holds m_mutex. The index stays on the last entry: with two replies, four requests
  // take entries 0, 1, 1, 1. An empty script has to be caught above, because size() - 1 would wrap
  // around.
  const ScriptedReply reply = script[std::min(used, script.size() - 1)];
  ++used;
  return reply;
}
