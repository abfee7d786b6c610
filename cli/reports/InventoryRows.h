// SPDX-License-Identifier: MIT
#pragma once
// Between the fleet engine and the report: each row learns who its camera is, and a row of a
// named camera that gave no answer is held back until a search has had its chance to find it.
#include <mutex>
#include <vector>

#include "cli/running/FleetInventory.h"
#include "fleet/FleetObserver.h"

class InventoryRows : public FleetObserver {
 public:
  InventoryRows(FleetObserver& report, const FleetInventory& known, int cameras);

  // From now on, camera i of the job is camera map[i] of the first one, and nothing is held.
  void RetryAs(std::vector<int> map);
  // The rows held back, given up; Pass hands one on to the report as it was.
  std::vector<CameraOutcome> TakeHeld();
  void Pass(const CameraOutcome& outcome);
  // Every camera's last row, in the first job's order.
  const std::vector<CameraOutcome>& Rows() const { return m_rows; }

  void OnCameraStarted(int camera) override;
  void OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) override;
  void OnEntryEnded(int camera, int entry, bool uploaded) override;
  void OnEntryListed(int camera, int entry, bool fetched, const QString& why) override;
  void OnPlayState(int camera, uint32_t slot, bool enabled) override;
  void OnCameraEnded(const CameraOutcome& outcome) override;
  void OnWaiting() override;

 private:
  int Map(int camera) const { return m_map.empty() ? camera : m_map[size_t(camera)]; }

  FleetObserver& m_report;
  const FleetInventory& m_known;
  std::vector<int> m_map;
  std::mutex m_mutex;  // the rows
  bool m_hold = true;
  std::vector<CameraOutcome> m_held;
  std::vector<CameraOutcome> m_rows;
};
