// SPDX-License-Identifier: MIT
// Whatever a client sends to a simulated camera: the fuzz input is the whole byte stream of
// one connection, served over a socket pair (no network). The camera answers in HTTP or
// closes, and whatever it stores is a slot file inside its card folder.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "camsim/SimCamera.h"

namespace {

camsim::SimCamera& Camera() {
  static std::string card = [] {
    char folder[] = "/tmp/sonvelle-fuzz-card-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    return std::string(folder);
  }();
  static camsim::SimCamera camera({"Fuzz", "QVM-445T", "2.10", "Qelvix", {2, 0, 0, 0, 0, 1}}, {},
                                  "admin", "", card);
  static const bool bound = [] {
    std::string error;
    return camera.Bind("127.0.0.1", 0, &error);  // listens only: nothing connects to it
  }();
  if (!bound) std::abort();
  return camera;
}

// Sends the input, then reads the whole answer.
void Client(int fd, const uint8_t* data, size_t size, std::string* answer) {
  for (size_t at = 0; at < size;) {
    const ssize_t sent = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
    if (sent <= 0) break;
    at += static_cast<size_t>(sent);
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[4096];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer->append(buffer, static_cast<size_t>(got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  camsim::SimCamera& camera = Camera();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  std::string answer;
  std::thread client(Client, pair[0], data, size, &answer);
  camera.Server()->Serve(pair[1]);
  ::close(pair[1]);
  client.join();
  ::close(pair[0]);
  if (!answer.empty() && answer.rfind("HTTP/1.1 ", 0) != 0) std::abort();
  // Only slot files stay on the card: no temporary file, nothing of a client's naming.
  static const std::regex slotFile("0[1-5]\\.mp3");
  for (const auto& entry : std::filesystem::directory_iterator(camera.Storage().Dir()))
    if (!std::regex_match(entry.path().filename().string(), slotFile)) std::abort();
  return 0;
}
