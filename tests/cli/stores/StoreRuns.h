// SPDX-License-Identifier: MIT
#pragma once
// Runs of the real sonvelle-cli against a store file in hostile conditions: many at once,
// killed half-way, and on a full disk (a small tmpfs in a private mount namespace).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/CliRun.h"

namespace sonvelle::test {

// Starts every run at once and waits for all; env as CliRunOptions::env.
std::vector<CliResult> RunAllAtOnce(const std::vector<QStringList>& runs, const QStringList& env);

// Starts the run, kills it with SIGKILL after delayUs (if it has not ended) and reaps it.
void RunAndKill(const QStringList& args, const QStringList& env, int delayUs);

// The names in folder that are temporary copies of file (FILE.tmp-...).
QStringList Leftovers(const QString& folder, const QString& fileName);

// A pid that no process has now: a child that was started and has ended.
qint64 DeadPid();

struct FullDiskRun {
  QString skipped;  // why the run could not be made (not root, no mount namespace)
  CliResult result;
  QByteArray after;     // the store file on the full disk after the run
  QStringList entries;  // the full disk's folder after the run (the filler excluded)
};

// Mounts a small tmpfs over an empty folder in a private mount namespace, puts seed there
// as fileName, fills the rest of the disk and runs the CLI with args there; envName
// (SONVELLE_REGISTRY_FILE or SONVELLE_INVENTORY_FILE) names the file on that disk.
FullDiskRun RunOnFullDisk(const QString& fileName, const QByteArray& seed, const char* envName,
                          const QStringList& args);

}  // namespace sonvelle::test
