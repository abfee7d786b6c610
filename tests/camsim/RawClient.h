// SPDX-License-Identifier: MIT
#pragma once
// A plain TCP client on 127.0.0.1 for the simulator tests that need to misbehave on the wire:
// send a request in pieces, stall, send more than the server wants, read with a bound.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace sonvelle::test {

// A connected socket, or -1.
int ConnectLoopback(uint16_t port);
bool SendAll(int fd, const std::string& bytes);
// Everything the server sends until it closes, or until timeoutMs passes.
std::string ReadUntilClosed(int fd, int timeoutMs);
// True once the server has closed (or reset) the connection; waits up to timeoutMs.
bool ClosedByServer(int fd, int timeoutMs);
// The status code of an HTTP answer, 0 when there is none.
int StatusOf(const std::string& reply);
// Open descriptors and CPU ticks (user + system) of a process, from /proc.
int LowestFreeFd(pid_t pid);
long CpuTicks(pid_t pid);
// Peak resident memory of a process in KiB (VmHWM).
long PeakRssKiB(pid_t pid);

}  // namespace sonvelle::test
