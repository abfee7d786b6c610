// SPDX-License-Identifier: MIT
// sonvelle-camsim: one or many simulated cameras on this machine.
#include <arpa/inet.h>
#include <pthread.h>
#include <sys/stat.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camsim/Acceptor.h"
#include "camsim/CamsimOptions.h"
#include "camsim/CardUpload.h"
#include "camsim/DiscoveryResponder.h"
#include "camsim/OpenFileLimit.h"
#include "camsim/RtspServer.h"
#include "camsim/SimCamera.h"
#include "finder/RecordFields.h"
#include "platform/loopback.h"
#include "res/ProgramVersion.h"

namespace {

namespace fs = std::filesystem;

// Connections one camera serves at once; more wait in the kernel's backlog.
constexpr int kConnectionsPerCamera = 32;

// The storage folder: the one given, or a fresh temporary one that is ours to remove.
bool MakeStorage(const std::string& given, std::string* dir, bool* temporary, std::string* error) {
  std::error_code ec;
  if (!given.empty()) {
    // Makes missing parent folders too, and accepts a folder that is already there, so a card can
    // be kept from run to run.
    fs::create_directories(given, ec);
    if (ec || !fs::is_directory(given)) {
      *error =
          "cannot use the storage folder " + given + ": " + (ec ? ec.message() : "not a folder");
      return false;
    }
    *dir = fs::absolute(given).lexically_normal().string();
    *temporary = false;
    return true;
  }
  // mkdtemp writes the chosen name over the six X's in the string itself, so pattern holds the
  // real path afterwards.
  std::string pattern = (fs::temp_directory_path(ec) / "sonvelle-camsim-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a temporary storage folder";
    return false;
  }
  *dir = pattern;
  *temporary = true;
  return true;
}

camsim::CameraIdentity IdentityOf(const camsim::CamsimOptions& o, int index) {
  camsim::CameraIdentity identity{o.name, o.model, o.firmware, o.vendor, {}};
  // Numbers the names from 1, and only when there are several cameras: a lone one keeps the name
  // as given.
  if (o.count > 1) identity.name += "-" + std::to_string(index + 1);
  std::copy(o.mac, o.mac + 6, identity.mac);
  // Later cameras count up from the first MAC, carrying into the upper octets.
  unsigned carry = static_cast<unsigned>(index);
  // Adds the index one octet at a time from the last. With a last octet of 0xff and index 1 the
  // sum is 0x100: the octet becomes 0x00 and 1 is carried to the next. Index 300 (0x12c) adds 0x2c
  // here and carries 1. A carry out of the first octet is dropped.
  for (int octet = 5; octet >= 0 && carry != 0; --octet) {
    const unsigned sum = identity.mac[octet] + (carry & 0xff);
    identity.mac[octet] = static_cast<uint8_t>(sum);
    carry = (carry >> 8) + (sum >> 8);
  }
  return identity;
}

}  // namespace

int main(int argc, char** argv) {
  camsim::CamsimOptions options;
  std::string error;
  // Bad usage ends with status 2, here and for the addresses below; a failure to set up or start
  // ends with 1.
  switch (camsim::ParseCamsimOptions(argc, argv, &options, &error)) {
    case camsim::ParseResult::kHelp: camsim::PrintCamsimUsage(stdout); return 0;
    case camsim::ParseResult::kVersion:
      res::PrintProgramVersion(stdout, "sonvelle-camsim");
      return 0;
    case camsim::ParseResult::kError:
      std::fprintf(stderr, "sonvelle-camsim: %s\n", error.c_str());
      return 2;
    case camsim::ParseResult::kRun: break;
  }
  in_addr bindAddress{};
  if (inet_pton(AF_INET, options.bind.c_str(), &bindAddress) != 1) {
    std::fprintf(stderr, "sonvelle-camsim: --bind needs an IPv4 address, not '%s'\n",
                 options.bind.c_str());
    return 2;
  }
  // Discovery listens on every interface unless told otherwise, whatever --bind says for the
  // cameras.
  in_addr discoveryAddress{htonl(INADDR_ANY)};
  if (!options.discoveryBind.empty() &&
      inet_pton(AF_INET, options.discoveryBind.c_str(), &discoveryAddress) != 1) {
    std::fprintf(stderr, "sonvelle-camsim: --discovery-bind needs an IPv4 address, not '%s'\n",
                 options.discoveryBind.c_str());
    return 2;
  }

  // Signals are taken by sigwait below; every thread started from here on has them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A client that hangs up in the middle of a response then makes the write fail instead of ending
  // the whole process.
  std::signal(SIGPIPE, SIG_IGN);

  camsim::FileBudget budget;
  // Comes before the sockets and folders, as the budget it fills in sets the acceptor's limit on
  // connections.
  if (!camsim::RaiseOpenFileLimit(options.count, &budget, &error)) {
    std::fprintf(stderr, "sonvelle-camsim: %s\n", error.c_str());
    return 1;
  }

  std::string storage;
  bool temporaryStorage = false;
  if (!MakeStorage(options.storage, &storage, &temporaryStorage, &error)) {
    std::fprintf(stderr, "sonvelle-camsim: %s\n", error.c_str());
    return 1;
  }

  // From here on the storage folder exists, so a failure must not return. It sets status and
  // error, skips the remaining steps and falls through to the shutdown below, which removes a
  // temporary folder.
  int status = 0;
  std::vector<std::unique_ptr<camsim::SimCamera>> cameras;
  std::vector<pelq::Reply> replies;
  // Declared before the RTSP server, which is given bare pointers to these streams, so that they
  // are destroyed after it.
  std::vector<std::unique_ptr<camsim::RtspCamera>> streams;
  camsim::Acceptor acceptor(budget.connections, kConnectionsPerCamera);
  camsim::RtspServer rtspServer;
  for (int i = 0; i < options.count && status == 0; ++i) {
    std::string dir = storage;
    if (options.count > 1) {
      dir += "/cam" + std::to_string(i + 1);
      // A folder left by an earlier run in the same storage is used again, with what it holds.
      if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make " + dir;
        status = 1;
        break;
      }
    }
    // Uploads cut short by a simulator that was killed would otherwise stay on the card for good.
    if (const int stale = camsim::RemoveStaleUploads(dir); stale > 0)
      std::fprintf(stderr, "sonvelle-camsim: removed %d unfinished upload file(s) from %s\n", stale,
                   dir.c_str());
    camsim::CameraFaults faults{options.hangUpload, options.status, options.slowMs,
                                options.dropConnection, options.waitForHeaders};
    auto camera = std::make_unique<camsim::SimCamera>(IdentityOf(options, i), faults, options.user,
                                                      options.password, dir);
    // Port 0 is passed on as it is, so each camera gets a free port of its own. Otherwise the
    // ports count up: with 8080, the third camera gets 8082. The first failed bind ends the loop
    // through status.
    if (!camera->Bind(options.bind, options.httpPort == 0 ? 0 : options.httpPort + i, &error))
      status = 1;
    else
      acceptor.Add(camera->Server());
    if (status == 0 && options.rtsp) {
      auto stream = std::make_unique<camsim::RtspCamera>(options.rtspSettings, options.user,
                                                         options.password, dir);
      if (!stream->Bind(options.bind, options.rtspPort == 0 ? 0 : options.rtspPort + i, &error))
        status = 1;
      else
        rtspServer.Add(stream.get());
      streams.push_back(std::move(stream));
    }
    pelq::Reply reply;
    // Taken after Bind, because with port 0 the number is not known before.
    reply.httpPort = camera->Port();
    std::copy(camera->Identity().mac, camera->Identity().mac + 6, reply.mac);
    reply.name = camera->Identity().name;
    reply.vendor = camera->Identity().vendor;
    reply.model = camera->Identity().model;
    reply.firmware = camera->Identity().firmware;
    replies.push_back(reply);
    cameras.push_back(std::move(camera));
  }

  // Built after the loop, when the replies for all the cameras are complete.
  camsim::DiscoveryResponder responder(replies,
                                       platform::loopback::IsLoopbackText(options.bind.c_str()));
  if (status == 0 && !responder.Bind(discoveryAddress.s_addr, options.discoveryPort, &error))
    status = 1;

  // Every socket is bound by now, so a port already in use is reported before any server is
  // started.
  if (status == 0 && !acceptor.Start(&error)) status = 1;
  if (status == 0 && options.rtsp && !rtspServer.Start(&error)) status = 1;

  if (status == 0) {
    // Discovery answers start last, so that a camera is not announced before its servers are
    // running.
    responder.Start();
    for (size_t i = 0; i < cameras.size(); ++i) {
      const auto& camera = cameras[i];
      // The stream's URL goes right after the HTTP address, before the name that may hold spaces.
      const std::string rtsp = streams.empty() ? "" : " rtsp=" + streams[i]->Url();
      std::printf("listening %s:%u%s name=%s mac=%s storage=%s\n", options.bind.c_str(),
                  camera->Port(), rtsp.c_str(), camera->Identity().name.c_str(),
                  pelq::MacText(camera->Identity().mac).c_str(), camera->Storage().Dir().c_str());
    }
    std::printf("ready\n");
    // Standard output is fully buffered when it goes to a pipe, and a program waiting there for
    // "ready" would not see it without the flush.
    std::fflush(stdout);
    int signal = 0;
    // Holds the main thread until SIGINT or SIGTERM. One that came during startup has stayed
    // pending, as both are blocked, and is taken here at once.
    sigwait(&signals, &signal);
    std::fprintf(stderr, "sonvelle-camsim: stopping on signal %d\n", signal);
  } else {
    std::fprintf(stderr, "sonvelle-camsim: %s\n", error.c_str());
  }

  // Also reached when startup failed, so these Stop calls must work on objects that were never
  // started.
  responder.Stop();
  rtspServer.Stop();
  // Requests held by a fault are woken first, so that every connection can end.
  for (auto& camera : cameras) camera->Stop();
  acceptor.Stop();
  // The acceptor was given pointers to the cameras' servers, so the cameras go only after it has
  // stopped.
  cameras.clear();
  // Only a folder made by MakeStorage is removed; one the user named stays with its files. A
  // failed removal does not change the exit status.
  if (temporaryStorage) {
    std::error_code ec;
    fs::remove_all(storage, ec);
  }
  return status;
}
