// SPDX-License-Identifier: MIT
#pragma once
// The size limit now lives in res/Limits.h, below every layer that needs it; this name stays
// for the includes that have not moved yet.
#include "res/Limits.h"
