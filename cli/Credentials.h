#pragma once
// The password for --user: from SONVELLE_PASSWORD, else the first line of
// standard input (without echo on a terminal). Never from the command line.
#include <QString>

// False when no password could be read (stdin closed before a line).
bool ReadPassword(QString* password);
