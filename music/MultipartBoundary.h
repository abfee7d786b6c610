// SPDX-License-Identifier: MIT
#pragma once
// The multipart boundary of every upload body, as the camera expects it. A macro as well, so
// that the body's fixed pieces and the request's header are joined from it at compile time.
#define SONVELLE_MULTIPART_BOUNDARY "---------------------------7d8337291c0cd8"

inline constexpr char kMultipartBoundary[] = SONVELLE_MULTIPART_BOUNDARY;
