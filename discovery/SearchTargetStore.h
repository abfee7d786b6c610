// SPDX-License-Identifier: MIT
#pragma once
// The user's search targets in the per-user settings store: a REG_SZ, one target per line,
// under the program's own key. The finder reads the same value at every search.
#include <QString>
#include <QStringList>
#include <functional>

namespace discovery {

// 0 on success, else the store's error code. A missing value is an empty list.
long LoadSearchTargets(QStringList* list);
// An empty list removes the value.
long SaveSearchTargets(const QStringList& list);
// Loads the list, lets edit change it and saves it, all in one locked transaction of the store,
// so that processes editing at the same time never lose each other's changes. edit returns
// true when it changed the list; nothing is written otherwise. 0 or the store's error code.
long EditSearchTargets(const std::function<bool(QStringList* list)>& edit);
// A sentence for the user about a store error code, naming the path and the cause when
// the failed call was made on this thread.
QString StoreErrorText(long code);

}  // namespace discovery
