// SPDX-License-Identifier: MIT
// Nothing of its own: the target it belongs to carries the test suite's precompiled headers,
// which every test binary reuses.
