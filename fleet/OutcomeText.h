// SPDX-License-Identifier: MIT
#pragma once
// Why a camera request did not get 200, in the words a user can act on; one text for the
// single-camera commands and for every camera of a fleet command.
#include <QString>
#include <cstdint>

#include "fleet/CameraAddress.h"
#include "http/RequestControl.h"
#include "music/ConnectionSettings.h"

class CameraMusic;

// status 0 means the upload sent nothing (its file could not be read whole).
QString OutcomeText(int32_t status, http::RequestCause cause, const CameraAddress& camera,
                    int32_t timeLimitMs);
// The same for the last request of `music`, naming the proxy it went through, if any: a failure
// through a proxy may be the proxy's.
QString MusicOutcomeText(const CameraMusic& music, int32_t timeLimitMs);
// "HOST:PORT" of the proxy that a request with these settings goes through; empty when direct.
QString ProxyInUse(const ConnectionSettings& settings);
// "HOST:PORT" as every message names a camera.
QString CameraText(const CameraAddress& camera);

// Empty, or a warning that a music list read whole by the camera's answer may still lack
// entries: the answer filled the reading's cap without a length, or a NUL byte hid the rest.
QString ListIncompleteText(const CameraAddress& camera, bool capped, bool hadNul);
