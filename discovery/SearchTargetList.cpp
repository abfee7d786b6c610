// SPDX-License-Identifier: MIT
#include "discovery/SearchTargetList.h"

#include "finder/SearchTargets.h"

namespace discovery {
namespace {

// Checks and edits a list of target strings, and turns it into text and back. Adding and removing
// go through Canonical, so that two spellings of one target compare equal as strings, and adding
// also holds the sum of addresses to a limit. The caller's list changes only when the result is
// kAdded or kRemoved. Entries that do not parse count as no addresses.
size_t AddressesOf(const QStringList& list) {
  size_t count = 0;
  for (const QString& entry : list) {
    pelq::TargetRange range;
    if (pelq::ParseTarget(entry.toStdString(), &range) == pelq::TargetError::kNone)
      count += pelq::TargetAddressCount(range);
  }
  return count;
}

// Sets *canonical on success and *why on failure. The two encodings agree only for ASCII: é is one
// byte in Latin-1 but two in UTF-8, so it is refused.
bool Canonical(const QString& text, QString* canonical, QString* why) {
  pelq::TargetRange range;
  const QString trimmed = text.trimmed();
  // Only ASCII can name a target; anything else must not reach the 8-bit parser as a lookalike.
  const pelq::TargetError error = trimmed.toLatin1() == trimmed.toUtf8()
                                      ? pelq::ParseTarget(trimmed.toStdString(), &range)
                                      : pelq::TargetError::kNotAnAddress;
  if (error != pelq::TargetError::kNone) {
    *why = QString::fromStdString(pelq::TargetErrorText(error));
    return false;
  }
  *canonical = QString::fromStdString(pelq::TargetText(range));
  return true;
}

}  // namespace

TargetEdit AddTarget(QStringList* list, const QString& text, QString* canonical, QString* why) {
  if (!Canonical(text, canonical, why)) return TargetEdit::kInvalid;
  // Tested before the limit, so repeating a listed target is not refused when the list is full.
  if (list->contains(*canonical)) return TargetEdit::kAlreadyListed;
  QStringList grown = *list;
  grown.append(*canonical);
  // Each entry is counted by itself, so overlapping ranges count twice. A total equal to the limit
  // is accepted.
  if (AddressesOf(grown) > pelq::kMaxTargetAddresses) {
    *why = QStringLiteral("the list would cover more than %1 addresses, the most one search probes")
               .arg(pelq::kMaxTargetAddresses);
    return TargetEdit::kTooMany;
  }
  *list = grown;
  return TargetEdit::kAdded;
}

TargetEdit RemoveTarget(QStringList* list, const QString& text, QString* canonical, QString* why) {
  // The exact text is tried first, since Canonical would refuse a stored entry that is not a
  // target.
  if (list->removeOne(text.trimmed())) {
    *canonical = text.trimmed();
    return TargetEdit::kRemoved;
  }
  if (!Canonical(text, canonical, why)) return TargetEdit::kInvalid;
  return list->removeOne(*canonical) ? TargetEdit::kRemoved : TargetEdit::kNotListed;
}

QString JoinTargets(const QStringList& list) { return list.join(u'\n'); }

QStringList SplitTargets(const QString& text) {
  QStringList list;
  for (const QString& line : text.split(u'\n')) {
    const QString entry = line.trimmed();
    if (!entry.isEmpty()) list.append(entry);
  }
  return list;
}

}  // namespace discovery
