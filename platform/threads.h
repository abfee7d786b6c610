// SPDX-License-Identifier: MIT
#pragma once
// A started thread, a wait with a time limit, an exit code.
#include <cstdint>
#include <functional>

namespace platform::threads {

struct ThreadObject;
using ThreadHandle = ThreadObject*;

constexpr uint32_t Infinite = 0xFFFFFFFFu;
constexpr uint32_t WaitObject0 = 0;
constexpr uint32_t WaitTimeout = 258;
constexpr uint32_t WaitFailed = 0xFFFFFFFFu;
constexpr uint32_t StillActive = 259;

// Starts body at once; its result is the exit code. Null when no thread can be started.
ThreadHandle CreateThread(std::function<uint32_t()> body);
uint32_t WaitForSingleObject(ThreadHandle thread, uint32_t milliseconds);
// StillActive while the thread runs.
bool GetExitCodeThread(ThreadHandle thread, uint32_t* exitCode);
// Releases the handle; a running thread goes on and cleans up after itself.
bool CloseHandle(ThreadHandle thread);

}  // namespace platform::threads
