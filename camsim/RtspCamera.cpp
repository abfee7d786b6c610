// SPDX-License-Identifier: MIT
#include "camsim/RtspCamera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "camsim/JsonText.h"

namespace camsim {
namespace {

uint64_t WallMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

std::string UtcText(uint64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

// A credential never reaches a log: only its scheme is kept.
std::string Logged(const std::string& name, const std::string& value) {
  if (strcasecmp(name.c_str(), "Authorization") != 0) return value;
  return value.substr(0, value.find(' ')) + " (hidden)";
}

}  // namespace

RtspCamera::RtspCamera(RtspSettings settings, std::string user, std::string password,
                       std::string storageDir)
    : m_settings(settings),
      m_auth(settings.auth, std::move(user), std::move(password)),
      m_rtspDir(std::move(storageDir) + "/rtsp") {}

RtspCamera::~RtspCamera() {
  if (m_fd >= 0) close(m_fd);
}

bool RtspCamera::Bind(const std::string& host, int port, std::string* error) {
  m_host = host;
  if (mkdir(m_rtspDir.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot make " + m_rtspDir + ": " + std::strerror(errno);
    return false;
  }
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (m_fd < 0 || setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_fd, 128) != 0 ||
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = "cannot listen for RTSP on " + host + ":" + std::to_string(port) + ": " +
             std::strerror(errno);
    return false;
  }
  m_port = ntohs(address.sin_port);
  return true;
}

std::string RtspCamera::Url() const {
  return "rtsp://" + m_host + ":" + std::to_string(m_port) + kRtspPath;
}

std::string RtspCamera::SessionDir(int number) const {
  return m_rtspDir + "/session-" + std::to_string(number);
}

int RtspCamera::NextConnection() {
  std::lock_guard lock(m_mutex);
  return ++m_connections;
}

int RtspCamera::OpenSession() {
  std::lock_guard lock(m_mutex);
  if (m_settings.faults.oneSession && m_open > 0) return 0;
  ++m_open;
  return ++m_sessions;
}

void RtspCamera::CloseSession() {
  std::lock_guard lock(m_mutex);
  if (m_open > 0) --m_open;
}

void RtspCamera::LogRequest(int connection, int session, const RtspRequest& request, int status) {
  const uint64_t now = WallMs();
  JsonText json = LogLine(now, connection, session);
  json.Key("method").String(request.method).Key("uri").String(request.uri);
  json.Key("headers").Open('[');
  for (const auto& [name, value] : request.headers)
    json.Open('[').String(name).String(Logged(name, value)).Close(']');
  json.Close(']').Key("status").Number(static_cast<uint64_t>(status)).Close('}');
  AppendLog(json);
  std::fprintf(stderr, "camsim: %s port %u RTSP %s %s -> %d\n", UtcText(now).c_str(), m_port,
               request.method.c_str(), request.uri.c_str(), status);
}

void RtspCamera::LogEvent(int connection, int session, const std::string& event) {
  const uint64_t now = WallMs();
  JsonText json = LogLine(now, connection, session);
  json.Key("event").String(event).Close('}');
  AppendLog(json);
  std::fprintf(stderr, "camsim: %s port %u RTSP session %d: %s\n", UtcText(now).c_str(), m_port,
               session, event.c_str());
}

JsonText RtspCamera::LogLine(uint64_t atMs, int connection, int session) {
  JsonText json;
  json.Open('{')
      .Key("atMs")
      .Number(atMs)
      .Key("connection")
      .Number(static_cast<uint64_t>(connection))
      .Key("session")
      .Number(static_cast<uint64_t>(session));
  return json;
}

void RtspCamera::AppendLog(const JsonText& line) {
  std::lock_guard lock(m_mutex);
  if (FILE* log = std::fopen((m_rtspDir + "/requests.jsonl").c_str(), "ae")) {
    std::fprintf(log, "%s\n", line.Text().c_str());
    std::fclose(log);
  }
}

}  // namespace camsim
