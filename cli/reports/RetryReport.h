// SPDX-License-Identifier: MIT
#pragma once
// --retry REPORT: the cameras whose rows in a report of --json lines did not succeed.
#include <QString>
#include <QStringList>

// Each failed row's camera as a reference: "mac:M" when the row names a MAC (so that a camera
// that moved is still found), else its "HOST:PORT". False, with "REPORT, line N: why", when
// the file cannot be read or a line is no row of such a report.
bool ReadRetryReport(const QString& file, QStringList* cameras, QString* error);
