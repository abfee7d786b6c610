// SPDX-License-Identifier: MIT
#pragma once
// The per-user receive time-out of the HTTP service: where it is kept, its one
// read, and the lease that requests hold on it while they replace it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform::receive_timeout {

constexpr const char16_t* kKeyPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char16_t* kValueName = u"ReceiveTimeout";

// 0 with the value's low-order bytes (a shorter value leaves the rest zero), its
// type and size; -1 when the key cannot be opened, -2 when the value is absent or
// longer than 4 bytes. Outputs may be null and are untouched on failure.
int32_t Read(uint32_t* raw, uint32_t* type = nullptr, uint32_t* size = nullptr);
// The same answers in one shared-lock pass that creates no key, for the HTTP service,
// which reads the value before every exchange.
int32_t ReadOnly(uint32_t* raw, uint32_t* type = nullptr, uint32_t* size = nullptr);

// The user's value exactly as stored, whatever its type and size.
struct UserValue {
  enum class State { Unknown, Absent, Stored };
  State state = State::Unknown;  // Unknown: the store could not be read
  uint32_t type = 0;
  QByteArray data;
};

// One holder of the lease. holder is empty when none was taken (the store failed).
struct Lease {
  UserValue user;
  QString holder;
};

// Joins the lease under the store's lock. The first holder saves the user's
// value; every holder gets that saved value back, not the one standing now.
Lease BeginLease();
// Leaves the lease; the last holder puts the user's value back, byte for byte,
// or removes the value when the user had none. 0, or the store's error code.
long EndLease(const Lease& lease);
// Opens the store when it exists, which drops the holders of processes that are
// gone and restores the user's value when none remain. 0, or the store's error.
long RepairLease();

// What names this process as a holder: boot, PID and start time.
QString ProcessIdentity();

// One holder for the whole process (a fleet of uploads): made in one store
// transaction that also puts value in place of the user's receive time-out, and
// left at its end in one more, where the last holder restores the user's value.
// While it stands, the per-upload lease steps cost no store transaction: joining
// gets the hold's saved user value, leaving does nothing, and setting the value the
// hold already put in place writes nothing (see SkipWhileHeld). A killed process
// leaves a holder that the next RepairLease drops, as for any holder.
class ProcessHold {
 public:
  ProcessHold() = default;
  ProcessHold(ProcessHold&& other) noexcept;
  ProcessHold& operator=(ProcessHold&& other) noexcept;
  ProcessHold(const ProcessHold&) = delete;
  ProcessHold& operator=(const ProcessHold&) = delete;
  ~ProcessHold();

  // False when the store failed; Error() and ErrorText() say why, and uploads then
  // take their own lease (and fail as the store does).
  bool Held() const { return m_held; }
  long Error() const { return m_error; }
  const QString& ErrorText() const { return m_errorText; }
  // Leaves the hold now; 0 or the store's error. Later calls do nothing.
  long Release();

 private:
  friend ProcessHold HoldForProcess(uint32_t value);
  bool m_held = false;
  long m_error = 0;
  QString m_errorText;
};

// Takes the process-wide hold with value in place (milliseconds). A hold taken
// while one stands is nested: it shares the first, and the last to end leaves it.
ProcessHold HoldForProcess(uint32_t value);

// While a process-wide hold stands, true when the store already holds value (a DWORD;
// nullopt for its removal) by the hold's doing, so that the caller's write can be
// skipped; otherwise notes what the caller is about to write and returns false.
bool SkipWhileHeld(const std::optional<uint32_t>& value);

}  // namespace platform::receive_timeout
