// SPDX-License-Identifier: MIT
// The eight operations of the finder library over a search and its worker thread.
#include "finder/PelqFinder.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "finder/LoginCheck.h"
#include "finder/RecordFields.h"
#include "finder/SearchTypes.h"
#include "finder/SearchWorker.h"

namespace {

// Implements the C interface on a heap-allocated search that the caller and one worker thread
// share. The caller creates it, sets the window, may add targets, and starts it; the worker then
// appends cameras, which later calls address by index under the search mutex. Destroying stops and
// joins the worker before anything is freed. Stored credentials are erased with explicit_bzero,
// which the compiler may not optimize away, before their strings are cleared.
void Wipe(std::string* secret) {
  explicit_bzero(secret->data(), secret->size());
  secret->clear();
}

// Call with the search mutex held, since the worker may be appending. Cameras are not removed
// during a search, so an index stays good once it is valid.
bool ValidIndex(const PelqSearch* search, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < search->cameras.size();
}

}  // namespace

extern "C" {

PelqHandle PelqCreateSearch(uint32_t) {
  auto* search = new (std::nothrow) PelqSearch;
  if (search == nullptr) return nullptr;
  if (pipe2(search->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    delete search;
    return nullptr;
  }
  return search;
}

void PelqDestroySearch(PelqHandle search) {
  if (search == nullptr) return;
  // Set before the byte is written: a worker woken by the pipe leaves its loop and then reads this
  // flag to decide whether to post the done notification.
  search->stopping.store(true);
  const char byte = 0;
  (void)!write(search->wake[1], &byte, 1);
  // The worker uses the search, its pipe and its cameras, so it must end before they are wiped,
  // closed or freed. A search that was not started has no thread to join.
  if (search->worker.joinable()) search->worker.join();
  {
    // Waits for a delivery running on another thread; tasks that run later find the gate shut.
    std::lock_guard lock(search->gate->mutex);
    // Posted tasks hold their own reference to the gate, so it outlives the search. Its mutex is
    // recursive, which lets a send() callback destroy the search on the same thread.
    search->gate->open = false;
  }
  for (pelq::CameraEntry& camera : search->cameras) {
    Wipe(&camera.user);
    Wipe(&camera.password);
  }
  close(search->wake[0]);
  close(search->wake[1]);
  delete search;
}

int32_t PelqSetNotifyWindow(PelqHandle search, const PelqWindow* window, uint32_t message) {
  if (search == nullptr || window == nullptr || window->post == nullptr || window->send == nullptr)
    return -1;
  // Window and message change under one lock, so a notification being prepared copies a matching
  // pair.
  std::lock_guard lock(search->mutex);
  search->window = *window;
  search->message = message;
  return 0;
}

int32_t PelqStartSearch(PelqHandle search, uint32_t) {
  if (search == nullptr) return -1;
  std::lock_guard lock(search->mutex);
  if (search->window.post == nullptr) return -1;
  if (search->started) return 1;  // one search per handle
  search->started = true;
  // The thread starts while the mutex is held, and its first step, copying the given targets,
  // waits until this call returns.
  search->worker = std::thread(pelq::RunSearch, search);
  return 0;
}

int32_t PelqAddSearchTargets(PelqHandle search, const char* targets) {
  if (search == nullptr || targets == nullptr) return -1;
  // Parsed into a local list because the parser keeps the valid entries of a bad list; only a
  // fully valid list reaches the search.
  std::vector<pelq::TargetRange> ranges;
  if (!pelq::ParseTargetList(targets, &ranges)) return -1;
  std::lock_guard lock(search->mutex);
  // The worker copies the targets once at its start, so later ones would not be probed.
  if (search->started) return -1;
  search->givenTargets.insert(search->givenTargets.end(), ranges.begin(), ranges.end());
  return 0;
}

int32_t PelqGetCameraIndex(PelqHandle search, const uint8_t* mac) {
  if (search == nullptr || mac == nullptr) return -1;
  std::lock_guard lock(search->mutex);
  int32_t found = -1;
  int matches = 0;
  for (size_t i = 0; i < search->cameras.size(); ++i) {
    if (memcmp(search->cameras[i].record + PELQ_OFFSET_MAC, mac, PELQ_ROOM_MAC) != 0) continue;
    if (matches++ == 0) found = static_cast<int32_t>(i);
  }
  // With one match or none, only the six bytes at mac are read. With more, the port is read from
  // mac - 4 (164 - 160), so mac must then point into a whole record. If no port fits, the first
  // match is returned.
  if (matches <= 1) return found;
  // One device on several HTTP ports: the MAC sits in a delivered record, whose port
  // lies just before it, and that tells them apart.
  const uint8_t* port = mac - (PELQ_OFFSET_MAC - PELQ_OFFSET_PORT);
  for (size_t i = 0; i < search->cameras.size(); ++i) {
    const uint8_t* record = search->cameras[i].record;
    if (memcmp(record + PELQ_OFFSET_MAC, mac, PELQ_ROOM_MAC) == 0 &&
        memcmp(record + PELQ_OFFSET_PORT, port, 2) == 0)
      return static_cast<int32_t>(i);
  }
  return found;
}

int32_t PelqSetLogin(PelqHandle search, int32_t cameraIndex, const char* userName,
                     const char* password) {
  if (search == nullptr || userName == nullptr) return -1;
  std::lock_guard lock(search->mutex);
  if (!ValidIndex(search, cameraIndex)) return -1;
  pelq::CameraEntry& camera = search->cameras[static_cast<size_t>(cameraIndex)];
  // Erased before assigning, since a shorter text could leave the old tail in the buffer and a
  // longer one could free it unwiped.
  Wipe(&camera.user);
  Wipe(&camera.password);
  camera.user = userName;
  camera.password = password != nullptr ? password : "";
  camera.loginSet = true;
  return 0;
}

int32_t PelqCheckLogin(PelqHandle search, int32_t cameraIndex) {
  if (search == nullptr) return -1;
  // Copies let the request, which may take up to five seconds, run without the mutex that the
  // worker and other calls need.
  std::string ip, user, password;
  uint16_t port = 0;
  {
    std::lock_guard lock(search->mutex);
    if (!ValidIndex(search, cameraIndex)) return -1;
    const pelq::CameraEntry& camera = search->cameras[static_cast<size_t>(cameraIndex)];
    // Without a login set, the answer is refused and the camera is not contacted.
    if (!camera.loginSet) return pelq::kLoginRefused;
    ip = reinterpret_cast<const char*>(camera.record + PELQ_OFFSET_IP);
    port = pelq::GetLe16(camera.record + PELQ_OFFSET_PORT);
    user = camera.user;
    password = camera.password;
  }
  const int32_t result = pelq::CheckCameraLogin(ip, port, user, password);
  Wipe(&user);
  Wipe(&password);
  return result;
}

// size goes in as the room at record, at least 388, and comes back as 388; bytes beyond that are
// left alone.
int32_t PelqGetCameraInfoL(PelqHandle search, int32_t cameraIndex, void* record, uint32_t* size) {
  if (search == nullptr || record == nullptr || size == nullptr || *size < PELQ_RECORD_SIZE)
    return -1;
  std::lock_guard lock(search->mutex);
  if (!ValidIndex(search, cameraIndex)) return -1;
  memcpy(record, search->cameras[static_cast<size_t>(cameraIndex)].record, PELQ_RECORD_SIZE);
  *size = PELQ_RECORD_SIZE;
  return 0;
}

}  // extern "C"
