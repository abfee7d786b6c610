// SPDX-License-Identifier: MIT
#pragma once
// The help texts of prepare and announce, their options from their descriptors.
#include <cstdio>

void PrintPrepareUsage(FILE* out);
void PrintAnnounceUsage(FILE* out);
