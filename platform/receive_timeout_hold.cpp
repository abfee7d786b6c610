// SPDX-License-Identifier: MIT
// The process-wide hold on the receive time-out lease: one holder record for a
// whole fleet run, so that its uploads' own lease steps stay in memory.
#include <mutex>

#include "platform/receive_timeout.h"
#include "platform/receive_timeout_lease.h"
#include "platform/registry.h"

namespace platform::receive_timeout {

namespace {

struct HoldState {
  std::mutex mutex;
  int depth = 0;  // holds standing; the record goes with the last
  Lease lease;
  std::optional<uint32_t> standing;  // the DWORD the store holds by the hold's doing
};

HoldState& State() {
  static HoldState state;
  return state;
}

}  // namespace

ProcessHold HoldForProcess(uint32_t value) {
  HoldState& state = State();
  ProcessHold hold;
  // The store transaction runs under the mutex, so an upload starting meanwhile
  // waits for the hold rather than taking a lease of its own.
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (state.depth > 0) {
    ++state.depth;
    hold.m_held = true;
    return hold;
  }
  long error = registry::ErrorSuccess;
  const Lease lease = JoinLease(value, &error);
  if (lease.holder.isEmpty()) {
    hold.m_error = error;
    hold.m_errorText = registry::LastStoreError();
    return hold;
  }
  state.depth = 1;
  state.lease = lease;
  state.standing = value;
  hold.m_held = true;
  return hold;
}

ProcessHold::ProcessHold(ProcessHold&& other) noexcept
    : m_held(other.m_held), m_error(other.m_error), m_errorText(std::move(other.m_errorText)) {
  other.m_held = false;
}

ProcessHold& ProcessHold::operator=(ProcessHold&& other) noexcept {
  if (this != &other) {
    Release();
    m_held = other.m_held;
    m_error = other.m_error;
    m_errorText = std::move(other.m_errorText);
    other.m_held = false;
  }
  return *this;
}

ProcessHold::~ProcessHold() { Release(); }

long ProcessHold::Release() {
  if (!m_held) return registry::ErrorSuccess;
  m_held = false;
  HoldState& state = State();
  Lease last;
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.depth > 0) return registry::ErrorSuccess;
    last = state.lease;
    state.lease = Lease();
    state.standing.reset();
  }
  return LeaveLease(last);
}

bool HeldLease(Lease* lease) {
  HoldState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (state.depth == 0) return false;
  *lease = state.lease;
  return true;
}

bool IsHeldHolder(const QString& holder) {
  HoldState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  return state.depth > 0 && !holder.isEmpty() && holder == state.lease.holder;
}

bool SkipWhileHeld(const std::optional<uint32_t>& value) {
  HoldState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (state.depth == 0) return false;
  if (value && state.standing == value) return true;
  state.standing = value;
  return false;
}

}  // namespace platform::receive_timeout
