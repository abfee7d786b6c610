// SPDX-License-Identifier: MIT
#include "cli/reports/InventoryRows.h"

#include <utility>

// Passes the events of a fleet run on to another observer, with camera indexes translated by Map.
// Ended outcomes are first filled in from the inventory. While m_hold is set, the refindable ones
// are kept back for TakeHeld and not reported; RetryAs installs a new index map and ends the
// holding, so later outcomes go straight through.
InventoryRows::InventoryRows(FleetObserver& report, const FleetInventory& known, int cameras)
    : m_report(report), m_known(known), m_rows(static_cast<size_t>(cameras)) {}

void InventoryRows::RetryAs(std::vector<int> map) {
  std::lock_guard lock(m_mutex);
  m_map = std::move(map);
  m_hold = false;
}

std::vector<CameraOutcome> InventoryRows::TakeHeld() {
  std::lock_guard lock(m_mutex);
  // Leaves the list empty, so a second call does not return the same outcomes.
  return std::exchange(m_held, {});
}

void InventoryRows::Pass(const CameraOutcome& outcome) {
  {
    std::lock_guard lock(m_mutex);
    m_rows[size_t(outcome.index)] = outcome;
  }
  // Called after the lock is released, so it is not held while the observer works.
  m_report.OnCameraEnded(outcome);
}

void InventoryRows::OnCameraStarted(int camera) { m_report.OnCameraStarted(Map(camera)); }

void InventoryRows::OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) {
  m_report.OnEntryProgress(Map(camera), entry, sent, total);
}

void InventoryRows::OnEntryEnded(int camera, int entry, bool uploaded) {
  m_report.OnEntryEnded(Map(camera), entry, uploaded);
}

void InventoryRows::OnEntryListed(int camera, int entry, bool fetched, const QString& why) {
  m_report.OnEntryListed(Map(camera), entry, fetched, why);
}

void InventoryRows::OnPlayState(int camera, uint32_t slot, bool enabled) {
  m_report.OnPlayState(Map(camera), slot, enabled);
}

void InventoryRows::OnCameraEnded(const CameraOutcome& ended) {
  CameraOutcome outcome = ended;
  // Mapped before the hold test, so held outcomes carry the translated index too.
  outcome.index = Map(ended.index);
  m_known.Fill(&outcome);
  {
    std::lock_guard lock(m_mutex);
    if (m_hold && m_known.Refindable(outcome)) {
      m_held.push_back(outcome);
      return;
    }
  }
  Pass(outcome);
}

void InventoryRows::OnWaiting() { m_report.OnWaiting(); }
