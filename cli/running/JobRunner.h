// SPDX-License-Identifier: MIT
#pragma once
// Runs a schedule's job now, as systemd would: the steps in order, each only when the one
// before succeeded, then the closing commands whatever became of the steps.
#include <functional>

#include "schedule/JobPlan.h"

struct JobEnd {
  int exitCode = 0;     // the first failed step's status, else the first failed closing one's
  int failedStep = -1;  // index into steps; -1 when every step succeeded
  int signal = 0;       // a signal this process got while the job ran (it then ran no more steps)
};

// Each command's own output goes to this process's standard output and error. A signal
// (SIGINT, SIGTERM, SIGHUP) is passed to the running command and ends the steps, so that
// the closing commands still stop the cameras. started is told of each command before it
// runs; a command that cannot be started counts as failed with status 127.
JobEnd RunJob(const schedule::JobPlan& plan,
              const std::function<void(const QStringList&)>& started = {});
