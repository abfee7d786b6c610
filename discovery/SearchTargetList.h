// SPDX-License-Identifier: MIT
#pragma once
// The user's list of search targets and the edits the CLI and the search page's dialog make
// to it: every entry is checked and kept in its canonical form, so an add is idempotent.
#include <QString>
#include <QStringList>

namespace discovery {

enum class TargetEdit {
  kAdded,
  kAlreadyListed,
  kRemoved,
  kNotListed,
  kInvalid,  // not ADDR or ADDR/PREFIX up to a /22; why says what is wrong
  kTooMany,  // the list would cover more addresses than a search probes
};

// Adds text (trimmed) in canonical form unless it is listed already.
TargetEdit AddTarget(QStringList* list, const QString& text, QString* canonical, QString* why);
// Removes the entry that text names (canonical form, or the exact text of an entry that
// is not a target).
TargetEdit RemoveTarget(QStringList* list, const QString& text, QString* canonical, QString* why);

// The list as the settings store keeps it: one target per line; and back.
QString JoinTargets(const QStringList& list);
QStringList SplitTargets(const QString& text);

}  // namespace discovery
