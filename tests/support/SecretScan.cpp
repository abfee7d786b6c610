// SPDX-License-Identifier: MIT
#include "tests/support/SecretScan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sonvelle::test {
namespace {

// One mapping of this process, from begin up to but not including end; name only serves the
// report.
struct Region {
  uintptr_t begin;
  uintptr_t end;
  std::string name;
};

std::vector<Region> WritableRegions() {
  std::vector<Region> regions;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return regions;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long begin = 0, end = 0;
    char perms[5] = {};
    // A line such as "1000-3000 rw-p ..." gives begin 0x1000, end 0x3000 and "rw-p"; the width of
    // 4 leaves room for the terminator.
    if (std::sscanf(line, "%lx-%lx %4s", &begin, &end, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    if (std::strstr(line, "[vvar]") != nullptr || std::strstr(line, "[vsyscall]") != nullptr)
      continue;
    // A file path is preferred, then a bracketed label such as "[heap]"; a mapping with neither is
    // called anonymous.
    const char* name = std::strchr(line, '/') ? std::strchr(line, '/') : std::strchr(line, '[');
    std::string text = name ? name : "anonymous";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    regions.push_back({begin, end, text});
  }
  std::fclose(maps);
  return regions;
}

// Masks the memory byte instead of unmasking the secret, so the search makes no plain copy that it
// would then find itself. Stride 2 expects little-endian UTF-16 with a zero high byte: "A" must be
// 41 00. The caller guarantees masked.size() * stride readable bytes.
bool MatchesAt(const uint8_t* at, const std::vector<uint8_t>& masked, size_t stride) {
  for (size_t k = 0; k < masked.size(); ++k) {
    if ((at[k * stride] ^ kSecretMask) != masked[k]) return false;
    if (stride == 2 && at[k * stride + 1] != 0) return false;
  }
  return true;
}

}  // namespace

// The result is a plain copy that a memory scan can find until it is overwritten, for instance
// with WipeString().
std::string Unmasked(const std::vector<uint8_t>& masked) {
  std::string plain(masked.size(), '\0');
  for (size_t i = 0; i < masked.size(); ++i) plain[i] = static_cast<char>(masked[i] ^ kSecretMask);
  return plain;
}

void WipeString(std::string* text) {
  // Must precede clear(), which sets the size to 0 but need not erase the bytes. explicit_bzero is
  // not optimised away as a dead store.
  explicit_bzero(text->data(), text->size());
  text->clear();
}

// Returns the number of copies found, or -1 when the search could not be set up, so 0 and failure
// stay distinct. An empty secret counts as 0.
long CountSecretInOwnMemory(const std::vector<uint8_t>& masked, bool utf16, std::string* where) {
  if (masked.empty()) return 0;
  const size_t stride = utf16 ? 2 : 1;
  const size_t needle = masked.size() * stride;
  // The window is a map of its own, left out of the search: it holds copies of what it reads.
  constexpr size_t kWindow = 1 << 20;
  void* mapped =
      ::mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return -1;
  auto* window = static_cast<uint8_t*>(mapped);
  const auto self = reinterpret_cast<uintptr_t>(window);
  // Reading through this file makes an inaccessible page a failed pread instead of a crash.
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) {
    ::munmap(mapped, kWindow);
    return -1;
  }
  long found = 0;
  // Only this single byte is held unmasked, as a cheap filter before the full comparison.
  const uint8_t first = masked[0] ^ kSecretMask;
  for (const Region& region : WritableRegions()) {
    if (region.begin <= self && self < region.end) continue;
    for (uintptr_t at = region.begin; at < region.end;) {
      const size_t want = std::min<uintptr_t>(kWindow, region.end - at);
      const ssize_t got = ::pread(mem, window, want, static_cast<off_t>(at));
      if (got <= 0) break;
      const size_t size = static_cast<size_t>(got);
      for (size_t i = 0; i + needle <= size; ++i)
        if (window[i] == first && MatchesAt(window + i, masked, stride)) {
          ++found;
          if (where != nullptr) {
            char place[64];
            std::snprintf(place, sizeof place, "%#lx+%#lx ",
                          static_cast<unsigned long>(region.begin),
                          static_cast<unsigned long>(at + i - region.begin));
            // What stands before it tells whose buffer it is; the secret itself is not shown.
            std::string before;
            for (size_t k = i >= 32 ? i - 32 : 0; k < i; ++k)
              before +=
                  (window[k] >= 0x20 && window[k] < 0x7F) ? static_cast<char>(window[k]) : '.';
            *where += place + region.name + " after \"" + before + "\"\n";
          }
        }
      // The size check also keeps the step below positive; a read shorter than the secret would
      // otherwise not advance.
      if (size < needle || at + size >= region.end) break;
      // With an 8-byte needle and a full window of 1048576 bytes the step is 1048569, so the last
      // 7 bytes are read again.
      at += size - (needle - 1);  // a secret across two windows is seen once, in the second
    }
  }
  ::close(mem);
  // The window still holds memory that was read, possibly with the secret in it.
  explicit_bzero(window, kWindow);
  ::munmap(mapped, kWindow);
  return found;
}

// Listens before forking, so clients can connect as soon as the constructor returns. Requests are
// received in the child's memory, outside what CountSecretInOwnMemory() searches in the parent.
ChildHttpPeer::ChildHttpPeer(std::vector<uint8_t> maskedRequired, std::string reply) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return;
  }
  m_port = ntohs(address.sin_port);
  // Built before the fork, because allocating in the child could block on a heap lock that another
  // thread held at that moment.
  const std::string refused = "HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
  m_pid = ::fork();
  if (m_pid == 0) {
    // The child only makes system calls: the parent may have had threads.
    static uint8_t head[16384];
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      // _exit skips the exit handlers and stream flushing that the child inherited from the test.
      if (fd < 0) ::_exit(0);
      size_t size = 0;
      // Stops at the blank line, at a full buffer or when the client ends; whatever arrived is
      // then searched.
      while (size < sizeof head && ::memmem(head, size, "\r\n\r\n", 4) == nullptr) {
        const ssize_t n = ::read(fd, head + size, sizeof head - size);
        if (n <= 0) break;
        size += static_cast<size_t>(n);
      }
      bool holds = false;
      // The required bytes may stand anywhere in what was read, and an empty requirement matches
      // any request.
      for (size_t i = 0; !holds && i + maskedRequired.size() <= size; ++i)
        holds = MatchesAt(head + i, maskedRequired, 1);
      const std::string& answer = holds ? reply : refused;
      for (size_t done = 0; done < answer.size();) {
        const ssize_t n = ::write(fd, answer.data() + done, answer.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      // Waits for the client to hang up, so that closing with unread input does not reset the
      // connection and lose the answer.
      while (::read(fd, head, sizeof head) > 0) {
      }
      ::close(fd);
    }
  }
  ::close(listener);
}

ChildHttpPeer::~ChildHttpPeer() {
  // The guard matters because kill treats 0 and -1 as groups of processes, not as one child. The
  // child loops without a normal way out, hence SIGKILL, and waitpid keeps it from staying a
  // zombie.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

}  // namespace sonvelle::test
