// SPDX-License-Identifier: MIT
#include "camsim/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace camsim {
namespace {

// Standard streams, the discovery socket, the acceptor's own descriptors, a storage listing.
constexpr long kBaseFiles = 64;
// A listening socket and room for at least one upload (socket + card file) and one more request.
constexpr long kFilesPerCamera = 4;
// Each served connection may hold its socket and a temporary card file.
constexpr long kFilesPerConnection = 2;
// Threads are one per connection; more than this at once serves nobody better.
constexpr long kMaxConnections = 4096;

}  // namespace

long OpenFilesNeeded(int count) { return kBaseFiles + kFilesPerCamera * count; }

bool RaiseOpenFileLimit(int count, FileBudget* budget, std::string* error) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    *error = "cannot read the open-file limit";
    return false;
  }
  const long needed = OpenFilesNeeded(count);
  const rlim_t hard = limit.rlim_max;
  if (hard != RLIM_INFINITY && static_cast<long>(hard) < needed) {
    *error = "--count " + std::to_string(count) + " needs " + std::to_string(needed) +
             " open files, but the hard limit allows " + std::to_string(hard) +
             "; raise it (ulimit -Hn) or serve fewer cameras (at most " +
             std::to_string(
                 std::max<long>(0, (static_cast<long>(hard) - kBaseFiles) / kFilesPerCamera)) +
             " under this limit)";
    return false;
  }
  // Up to the hard limit, but no further than a full set of connections can use.
  const long wanted = kBaseFiles + count + kFilesPerConnection * kMaxConnections;
  const rlim_t target =
      hard == RLIM_INFINITY ? static_cast<rlim_t>(wanted) : std::min<rlim_t>(hard, wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
    limit.rlim_cur = target;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      *error = "cannot raise the open-file limit to " + std::to_string(target);
      return false;
    }
  }
  budget->limit = limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<long>(limit.rlim_cur);
  budget->connections = static_cast<int>(std::clamp<long>(
      (budget->limit - kBaseFiles - count) / kFilesPerConnection, 1, kMaxConnections));
  return true;
}

}  // namespace camsim
