// SPDX-License-Identifier: MIT
// The registry stand-in's transactions: platform/store's locked file, seen as the
// toolkit's strings, with the one hook that keeps records of its own run inside.
#include <QFile>
#include <atomic>
#include <optional>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/store/store_file.h"

namespace platform::registry::store {

namespace core = platform::settings_store;

static_assert(core::kOk == ErrorSuccess && core::kAccessDenied == ErrorAccessDenied &&
              core::kBadStore == ErrorBadStore && core::kCantResolve == ErrorCantResolveFilename);

namespace {

std::atomic<const TransactionHook*> g_hook{nullptr};

// One locked pass over the file; *hooked tells a read pass that the hook changed
// the contents in memory and they still have to be written.
long TransactOnce(bool write, const std::function<long(Store& store, bool* changed)>& op,
                  bool* hooked) {
  const TransactionHook* hook = g_hook.load();
  return core::Transact(write, [&](core::Contents& contents, core::Change* change) {
    Store store = FromContents(contents);
    // Only a write compares before with after, to choose its flushes; reads copy nothing.
    std::optional<Store> before;
    if (write) before = store;
    *hooked = hook != nullptr && hook->onOpen != nullptr && hook->onOpen(store);
    bool changed = false;
    const long result = op(store, &changed);
    if (changed || *hooked) {
      change->changed = true;
      change->lasting = !(write && hook != nullptr && hook->ownChangeOnly != nullptr &&
                          hook->ownChangeOnly(*before, store));
      if (write) contents = ToContents(store);
    }
    return result;
  });
}

}  // namespace

QString StorePath() { return QFile::decodeName(QByteArray::fromStdString(core::StorePath())); }

void SetTransactionHook(const TransactionHook* hook) { g_hook.store(hook); }

long Transact(bool write, const std::function<long(Store& store, bool* changed)>& op) {
  bool hooked = false;
  const long result = TransactOnce(write, op, &hooked);
  if (hooked && !write) {
    bool again = false;
    TransactOnce(
        true, [](Store&, bool*) { return ErrorSuccess; }, &again);
  }
  return result;
}

}  // namespace platform::registry::store

namespace platform::registry {

QString LastStoreError() { return QString::fromStdString(platform::settings_store::LastError()); }

}  // namespace platform::registry
