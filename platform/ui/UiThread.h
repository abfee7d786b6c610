// SPDX-License-Identifier: MIT
#pragma once
// Runs a function on the thread of a context object and waits until it has
// run; on that thread itself it runs at once.
#include <functional>

class QObject;

namespace platform::ui {

// The caller must not hold anything the context's thread waits for.
void CallAndWait(QObject* context, const std::function<void()>& call);

}  // namespace platform::ui
