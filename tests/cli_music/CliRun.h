#pragma once
// Runs the real sonvelle-cli from SONVELLE_BIN_DIR and collects what it did.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

struct CliResult {
  int exitCode = -1;  // -1: did not run or did not finish in time
  QByteArray out;
  QByteArray err;
};

CliResult RunCli(const QStringList& args, const QByteArray& stdinBytes = {},
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                 int timeoutMs = 60000);
