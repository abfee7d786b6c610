// SPDX-License-Identifier: MIT
#pragma once
// cameras add --rtsp: a stream camera kept with its URL and the absolute path of its
// credentials file (checked, never copied), and how list and show tell the two kinds apart.
#include <QByteArray>
#include <QString>
#include <set>

#include "inventory/Camera.h"

struct StreamAdd {
  QString url;
  QString name;
  QString mac;
  QString credentialsFile;  // as given; empty: the environment's at talk time
  std::set<QString> groups;
};

// Adds the camera in one change of the inventory; returns the exit status.
int AddStreamCamera(const StreamAdd& add);

// The environment a stream camera without a credentials file takes its user and password from.
inline constexpr const char* kRtspUserVariable = "SONVELLE_RTSP_USER";
inline constexpr const char* kRtspPasswordVariable = "SONVELLE_RTSP_PASSWORD";

// list's ADDRESS: a stream camera's URL, else HOST:PORT.
QString ListedAddress(const inventory::Camera& camera);
// list --json's line: the camera's members with its kind ("slot" or "stream") and its rtsp URL
// (empty for a slot camera).
QByteArray ListedJson(const inventory::Camera& camera);
