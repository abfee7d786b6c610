// SPDX-License-Identifier: MIT
#pragma once
// Why a camera request did not get 200, in the words a user can act on; one text for the
// single-camera commands and for every camera of a fleet command.
#include <QString>
#include <cstdint>

#include "cli/CameraAddress.h"
#include "http/RequestControl.h"

// status 0 means the upload sent nothing (its file could not be read whole).
QString OutcomeText(int32_t status, http::RequestCause cause, const CameraAddress& camera,
                    int32_t timeLimitMs);
// "HOST:PORT" as every message names a camera.
QString CameraText(const CameraAddress& camera);
