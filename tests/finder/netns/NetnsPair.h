// SPDX-License-Identifier: MIT
#pragma once
// Two private network namespaces joined by a veth pair, so that a real broadcast can go
// from one host to another without a packet reaching any interface of this machine.
//
//   NetnsPair pair;
//   if (!pair.Create(&why) && pair.Unsupported()) GTEST_SKIP() << why;
//   { InNamespace b(pair.NameB()); ... start a process there ... }
#include <string>
#include <vector>

namespace sonvelle::test {

struct ProgramResult {
  int status = -1;     // exit status; -1 when it could not run or did not end in time
  std::string output;  // stdout and stderr together
};

// Runs the ip tool with args (no shell), up to a few seconds.
ProgramResult RunIp(const std::vector<std::string>& args);

class NetnsPair {
 public:
  NetnsPair() = default;
  ~NetnsPair();  // ends what still runs inside, then removes both namespaces
  NetnsPair(const NetnsPair&) = delete;
  NetnsPair& operator=(const NetnsPair&) = delete;

  // Namespaces named after this process, 10.231.X.1/24 in A and .2 in B on the veth ends,
  // lo and both ends up, A's default route through the link. False with why; Unsupported() then
  // tells whether this machine does not permit it (not root, no ip tool, no namespaces or veth)
  // rather than a fault.
  bool Create(std::string* error);
  bool Unsupported() const { return m_unsupported; }

  const std::string& NameA() const { return m_names[0]; }
  const std::string& NameB() const { return m_names[1]; }
  std::string AddressA() const { return Address(1); }
  std::string AddressB() const { return Address(2); }
  std::string Broadcast() const { return Address(255); }

 private:
  std::string Address(int host) const;
  bool Step(const std::vector<std::string>& args, bool unsupportedOnFailure, std::string* error);

  std::string m_names[2];
  bool m_made[2] = {false, false};
  int m_subnet = 0;
  bool m_unsupported = false;
};

// While alive, the calling thread works inside the named namespace, and so does every
// socket, thread and process it makes meanwhile; the thread goes back when it ends.
class InNamespace {
 public:
  explicit InNamespace(const std::string& name);
  ~InNamespace();
  InNamespace(const InNamespace&) = delete;
  InNamespace& operator=(const InNamespace&) = delete;

  bool Entered() const { return m_entered; }
  const std::string& Error() const { return m_error; }

 private:
  int m_home = -1;
  bool m_entered = false;
  std::string m_error;
};

// Removes namespaces that an earlier run of this test left behind when it was killed.
void RemoveStaleNamespaces();

}  // namespace sonvelle::test
