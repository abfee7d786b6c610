// SPDX-License-Identifier: MIT
// What `schedule add` takes from this shell for the timer: the files the service is to use,
// and whether the cameras it names are known today.
#pragma once
#include <QString>
#include <QStringList>

// "NAME=VALUE" for the service: the inventory and the settings store (which holds the search
// targets) by absolute path, and the search's probe list and port when this shell sets them.
// No credential is among them: the music requests take none.
QStringList ServiceEnvironment();

struct UnknownReference {
  bool failed = false;  // the inventory could not be read (its text says why)
  QString reference;    // empty when every reference names something today
  QString why;
};

// The first name:, mac: or --group reference of the camera words that the inventory does not
// resolve today; addresses are not asked about.
UnknownReference FindUnknownReference(const QStringList& cameraWords);
