// SPDX-License-Identifier: MIT
#pragma once
// Waiting on an event with a bound, for every test: with an application object on
// this thread the event loop runs meanwhile, otherwise the caller just polls.
#include <functional>

namespace sonvelle::test {

enum class Events { Run, Hold };

// Until done() holds or timeoutMs pass; says whether it held. Events::Hold leaves this
// thread's event queue alone meanwhile, for tests that need what is posted to wait there.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000,
               Events events = Events::Run);
// Keeps the event loop going for a while, for checks that something does not happen.
void SpinFor(int milliseconds);

}  // namespace sonvelle::test
