// SPDX-License-Identifier: MIT
#pragma once
// The help texts of prepare and announce, their options from the option table.
#include <cstdio>

void PrintPrepareUsage(FILE* out);
void PrintAnnounceUsage(FILE* out);
