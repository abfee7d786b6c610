// SPDX-License-Identifier: MIT
#pragma once
// The lease's parts that its process-wide hold and the store's hook share. Private
// to platform/ (and its tests).
#include <optional>

#include "platform/receive_timeout.h"
#include "platform/registry_store.h"

namespace platform::receive_timeout {

// Joins the lease in one transaction, putting replacement in place of the value
// when given. The hold's own bypass is not consulted. *error gets the store's code.
Lease JoinLease(const std::optional<uint32_t>& replacement, long* error = nullptr);
// Leaves the lease in one transaction, whatever hold stands.
long LeaveLease(const Lease& lease);

// While a process-wide hold stands: the hold's lease (no transaction) and true.
bool HeldLease(Lease* lease);
// True when holder names the process-wide hold that stands now.
bool IsHeldHolder(const QString& holder);

// Makes every store transaction of this process sweep the lease first.
void InstallLeaseHook();

// Drops the lease's holders whose process is gone and, when none remain, puts the
// user's value back; true when the contents changed.
bool SweepLeaseHolders(registry::store::Store& store);
// True when before and after differ only in what the lease may lose to a crash:
// its own records, and the leased value while a holder stands on either side.
// Either state is whole and the lease repairs both, so such a change needs no
// flush of the store's folder.
bool OnlyLeaseChanged(const registry::store::Store& before, const registry::store::Store& after);

}  // namespace platform::receive_timeout
