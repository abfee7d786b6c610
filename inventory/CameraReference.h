// SPDX-License-Identifier: MIT
#pragma once
// How a user names cameras: "name:Lobby-1", "mac:00:11:22:33:44:55", a group (given by the
// caller, e.g. from --group NAME), or HOST[:PORT], which is left to the caller. The prefixes
// always win, so a reference never means two things.
#include <QString>
#include <vector>

#include "inventory/Camera.h"
#include "inventory/Inventory.h"
#include "inventory/InventoryError.h"

namespace inventory {

enum class ReferenceKind { Name, Mac, Group, Address };

struct CameraReference {
  ReferenceKind kind = ReferenceKind::Address;
  QString value;  // the name, the normalised MAC, the group, or the HOST[:PORT] text
  QString text;   // as the user wrote it, for messages
  bool operator==(const CameraReference&) const = default;
};

// "name:" and "mac:" (lower case) select those kinds; anything else is an Address for the
// caller to read. An empty name, a MAC that is not one, or empty text is an error.
Error ParseCameraReference(const QString& text, CameraReference* out);
// The reference --group NAME stands for; an error when NAME is no group name.
Error GroupReference(const QString& group, CameraReference* out);

// A name finds the camera of exactly that name; failing that, the one camera whose name
// matches ignoring case. Two or more matches at the first step that finds any are an
// ambiguity whose error names their MACs. A group finds its cameras in inventory order. An
// address finds the cameras stored at that HOST[:PORT] (the way to name one without a MAC),
// or the stream camera of that rtsp:// URL.
Error FindCameras(const Inventory& inventory, const CameraReference& reference,
                  std::vector<Camera>* found);

struct ReferenceFailure {
  int index = 0;  // of the reference in the list given
  CameraReference reference;
  Error error;
};

struct Resolution {
  std::vector<Camera> cameras;     // each camera once, in the order first named
  std::vector<QString> addresses;  // the Address references' texts, for the caller
  std::vector<ReferenceFailure> failures;
};

// Every reference, each failure on its own: a caller may stop at any, or run the rest.
Resolution ResolveReferences(const Inventory& inventory,
                             const std::vector<CameraReference>& references);

}  // namespace inventory
