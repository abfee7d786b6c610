// SPDX-License-Identifier: MIT
#include "talk/Pacer.h"

#include <cerrno>
#include <ctime>

namespace talk {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepUntilNs(int64_t monotonicNs) {
  timespec when{};
  when.tv_sec = time_t(monotonicNs / 1000000000);
  when.tv_nsec = long(monotonicNs % 1000000000);
  // The deadline is absolute, so a sleep cut short by a signal is repeated with the same value and
  // still ends at the same moment.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

}  // namespace talk
