// SPDX-License-Identifier: MIT
#pragma once
// The inside of one search: its cameras, its window and the gate that keeps
// notifications of a destroyed search from being delivered.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "finder/PelqFinder.h"
#include "finder/SearchTargets.h"

namespace pelq {

constexpr int kSearchWindowMs = 1000;
constexpr int kProbeRepeatMs = 300;  // a second probe covers one that was lost
constexpr size_t kMaxCamerasPerSearch = 1024;

// Shared by a search and every task it posted. A task delivers only while the gate
// is open; delivering holds the lock, so closing the gate waits for a running delivery.
struct DeliveryGate {
  std::recursive_mutex mutex;
  bool open = true;
};

struct CameraEntry {
  uint8_t record[PELQ_RECORD_SIZE] = {};
  std::string user;
  std::string password;
  bool loginSet = false;
};

}  // namespace pelq

struct PelqSearch {
  std::mutex mutex;  // guards cameras, window, message, started, givenTargets
  std::vector<pelq::CameraEntry> cameras;
  PelqWindow window{};
  uint32_t message = 0;
  bool started = false;
  std::vector<pelq::TargetRange> givenTargets;  // probed with the stored ones; set before the start

  std::shared_ptr<pelq::DeliveryGate> gate = std::make_shared<pelq::DeliveryGate>();
  std::atomic<bool> stopping{false};
  int wake[2] = {-1, -1};  // written by destroy to end the receive loop at once
  std::thread worker;
};
