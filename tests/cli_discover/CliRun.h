#pragma once
// Runs sonvelle-cli to its end with a given environment and collects what it printed.
#include <string>
#include <vector>

namespace sonvelle::test {

struct CliResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// env entries "NAME=VALUE" replace same-named variables of this process.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutMs = 15000);

}  // namespace sonvelle::test
