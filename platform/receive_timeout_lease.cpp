// SPDX-License-Identifier: MIT
// The receive time-out lease, kept in the settings store beside the value it
// guards and changed only inside store transactions, so that every process of
// the user sees one lease. A holder is named by boot, PID, start time and a
// number of its own, because a PID alone may since belong to another process.
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/receive_timeout.h"
#include "platform/receive_timeout_lease.h"
#include "platform/registry.h"
#include "platform/registry_store.h"

namespace platform::receive_timeout {

namespace {

namespace reg = platform::registry;
namespace store = platform::registry::store;

constexpr const char16_t* kLeaseKey = u"Software\\Sonvelle\\ReceiveTimeoutLease";
constexpr const char16_t* kUserValueName = u"UserValue";
constexpr const char16_t* kHolderPrefix = u"Holder ";

const QString& LeaseKey() {
  static const QString key = store::NormalisePath(QString::fromUtf16(kLeaseKey));
  return key;
}
const QString& SettingsKey() {
  static const QString key = store::NormalisePath(QString::fromUtf16(kKeyPath));
  return key;
}
QString ValueName() { return QString::fromUtf16(kValueName); }

QString BootId() {
  static const QString id = [] {
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("-");
    return QString::fromLatin1(f.readAll().trimmed());
  }();
  return id;
}

// Start time (field 22 of /proc/PID/stat, clock ticks since boot) of a running
// process; false when there is none or it has ended and awaits its parent.
bool ProcessStart(qint64 pid, QString* start) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = f.readAll();
  // The command name in parentheses may hold spaces; the fields after it do not.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return false;
  const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
  // fields[0] is field 3 (state), so field 22 is fields[19].
  if (fields.size() < 20) return false;
  if (fields[0] == "Z" || fields[0] == "X") return false;
  *start = QString::fromLatin1(fields[19]);
  return true;
}

bool IsHolder(const store::StoredValue& v) {
  return v.keyPath == LeaseKey() && v.name.startsWith(QString::fromUtf16(kHolderPrefix));
}

// "Holder BOOT PID START N": alive while that boot runs a process of that PID
// started at that time.
bool HolderAlive(const QString& name) {
  const QStringList parts = name.split(QLatin1Char(' '));
  if (parts.size() != 5 || parts[1] != BootId()) return false;
  bool ok = false;
  const qint64 pid = parts[2].toLongLong(&ok);
  QString start;
  return ok && pid > 0 && ProcessStart(pid, &start) && start == parts[3];
}

// A key the lease makes for itself: its own, the leased value's, or a parent of either.
bool IsLeaseKey(const QString& path) {
  for (const QString& own : {LeaseKey(), SettingsKey()}) {
    if (own.compare(path, Qt::CaseInsensitive) == 0 ||
        own.startsWith(path + u'\\', Qt::CaseInsensitive))
      return true;
  }
  return false;
}

bool HasHolders(const store::Store& s) {
  for (const store::StoredValue& v : s.values)
    if (IsHolder(v)) return true;
  return false;
}

void SetValue(store::Store& s, const QString& key, const QString& name, uint32_t type,
              const QByteArray& data) {
  s.AddKey(key);
  const qsizetype at = s.FindValue(key, name);
  if (at >= 0)
    s.values[at] = {key, name, type, data};
  else
    s.values.append({key, name, type, data});
}

void RemoveValue(store::Store& s, const QString& key, const QString& name) {
  const qsizetype at = s.FindValue(key, name);
  if (at >= 0) s.values.removeAt(at);
}

// With no holder left, the user's value goes back (or away, when there was none).
void RestoreUserValue(store::Store& s) {
  const qsizetype saved = s.FindValue(LeaseKey(), QString::fromUtf16(kUserValueName));
  if (saved >= 0) {
    const store::StoredValue user = s.values[saved];
    s.values.removeAt(saved);
    SetValue(s, SettingsKey(), ValueName(), user.type, user.data);
  } else {
    RemoveValue(s, SettingsKey(), ValueName());
  }
}

}  // namespace

// Made afresh on every call: a child forked after a first call is a process of its own.
QString ProcessIdentity() {
  const qint64 pid = ::getpid();
  QString start;
  if (!ProcessStart(pid, &start)) start = QStringLiteral("0");
  return QStringLiteral("%1 %2 %3").arg(BootId()).arg(pid).arg(start);
}

QString NewHolderName() {
  static std::atomic<uint64_t> counter{0};
  return QString::fromUtf16(kHolderPrefix) + ProcessIdentity() +
         QStringLiteral(" %1").arg(++counter);
}

Lease JoinLease(const std::optional<uint32_t>& replacement, long* error) {
  InstallLeaseHook();
  Lease lease;
  const QString holder = NewHolderName();
  UserValue user;
  const long rc = store::Transact(true, [&](store::Store& s, bool* changed) {
    const QString userName = QString::fromUtf16(kUserValueName);
    if (!HasHolders(s)) {
      // First holder: what stands now is the user's.
      RemoveValue(s, LeaseKey(), userName);
      const qsizetype at = s.FindValue(SettingsKey(), ValueName());
      if (at >= 0) {
        SetValue(s, LeaseKey(), userName, s.values[at].type, s.values[at].data);
      }
      s.AddKey(SettingsKey());
    }
    const qsizetype saved = s.FindValue(LeaseKey(), userName);
    if (saved >= 0)
      user = {UserValue::State::Stored, s.values[saved].type, s.values[saved].data};
    else
      user.state = UserValue::State::Absent;
    SetValue(s, LeaseKey(), holder, reg::RegNone, QByteArray());
    if (replacement) {
      const uint32_t v = *replacement;
      const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
      SetValue(s, SettingsKey(), ValueName(), reg::RegDword, QByteArray(bytes, 4));
    }
    *changed = true;
    return reg::ErrorSuccess;
  });
  if (error != nullptr) *error = rc;
  if (rc != reg::ErrorSuccess) return lease;
  lease.user = user;
  lease.holder = holder;
  return lease;
}

Lease BeginLease() {
  Lease lease;
  if (HeldLease(&lease)) return lease;
  return JoinLease(std::nullopt);
}

long LeaveLease(const Lease& lease) {
  InstallLeaseHook();
  if (lease.holder.isEmpty()) return reg::ErrorSuccess;
  return store::Transact(true, [&](store::Store& s, bool* changed) {
    const qsizetype at = s.FindValue(LeaseKey(), lease.holder);
    // A holder already dropped as gone (its process was thought dead) has nothing to end.
    if (at < 0) return reg::ErrorSuccess;
    s.values.removeAt(at);
    if (!HasHolders(s)) RestoreUserValue(s);
    *changed = true;
    return reg::ErrorSuccess;
  });
}

long EndLease(const Lease& lease) {
  if (IsHeldHolder(lease.holder)) return reg::ErrorSuccess;
  return LeaveLease(lease);
}

long RepairLease() {
  InstallLeaseHook();
  if (!QFile::exists(store::StorePath())) return reg::ErrorSuccess;
  // The sweep runs inside every transaction; an empty one is enough.
  return store::Transact(true, [](store::Store&, bool*) { return reg::ErrorSuccess; });
}

bool SweepLeaseHolders(store::Store& s) {
  bool dropped = false;
  bool any = false;
  for (qsizetype i = s.values.size() - 1; i >= 0; --i) {
    if (!IsHolder(s.values[i])) continue;
    if (HolderAlive(s.values[i].name)) {
      any = true;
    } else {
      s.values.removeAt(i);
      dropped = true;
    }
  }
  if (dropped && !any) RestoreUserValue(s);
  return dropped;
}

bool OnlyLeaseChanged(const store::Store& before, const store::Store& after) {
  for (const QString& k : before.keys)
    if (!after.HasKey(k)) return false;
  for (const QString& k : after.keys)
    if (!before.HasKey(k) && !IsLeaseKey(k)) return false;
  const bool leased = HasHolders(before) || HasHolders(after);
  const auto lasting = [&](const store::Store& s) {
    QList<store::StoredValue> kept;
    for (const store::StoredValue& v : s.values) {
      const bool own = v.keyPath.compare(LeaseKey(), Qt::CaseInsensitive) == 0;
      const bool held = leased && v.keyPath.compare(SettingsKey(), Qt::CaseInsensitive) == 0 &&
                        v.name.compare(ValueName(), Qt::CaseInsensitive) == 0;
      if (!own && !held) kept.append(v);
    }
    return kept;
  };
  const QList<store::StoredValue> was = lasting(before);
  const QList<store::StoredValue> is = lasting(after);
  return std::equal(was.begin(), was.end(), is.begin(), is.end(),
                    [](const store::StoredValue& a, const store::StoredValue& b) {
                      return a.keyPath == b.keyPath && a.name == b.name && a.type == b.type &&
                             a.data == b.data;
                    });
}

void InstallLeaseHook() {
  static const store::TransactionHook hook{&SweepLeaseHolders, &OnlyLeaseChanged};
  store::SetTransactionHook(&hook);
}

}  // namespace platform::receive_timeout
