// SPDX-License-Identifier: MIT
#pragma once
// Runs the real sonvelle-cli from SONVELLE_BIN_DIR to its end and collects what it did.
#include <QByteArray>
#include <QStringList>

namespace sonvelle::test {

struct CliRunOptions {
  QStringList env;   // changes to this process's environment: "NAME=VALUE" sets, "NAME" removes
  QByteArray input;  // written to its standard input, which is then closed
  int timeoutMs = 60000;  // then it is killed
  // A program and its arguments that start the CLI in its turn (such as setpriv, to run it
  // as another user); empty: the CLI is started directly.
  QStringList runAs;
  QString workingDirectory;  // empty: this process's
};

struct CliResult {
  int exitCode = -1;  // -1: did not start, was killed by a signal or did not end in time
  QByteArray out;
  QByteArray err;  // ends in a note when the run was cut short
};

CliResult RunCli(const QStringList& args, const CliRunOptions& options = {});

}  // namespace sonvelle::test
