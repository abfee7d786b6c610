// SPDX-License-Identifier: MIT
#pragma once
// One camera search through the finder library, as `discover` runs it and as a fleet job's
// cameras are found: the library's posted tasks run on the calling thread until DONE.
#include <functional>
#include <string>

#include "discovery/CameraRecordReader.h"

enum class SearchEnd { Done, NotStarted, DidNotEnd };

struct CameraSearch {
  // Comma-separated targets in the finder's list form (CheckDiscoverTargets), or empty.
  std::string targets;
  // Every camera that answers, whatever its vendor and model; otherwise only the accepted ones.
  bool anyModel = false;
  // Called on the calling thread for each camera taken, as it answers.
  std::function<void(const discovery::CameraFields&)> onCamera;
  // Cameras that answered but were left out by the vendor and model filter.
  int leftOut = 0;
};

SearchEnd RunCameraSearch(CameraSearch* search);

class CameraSet;

struct SearchAdded {
  SearchEnd end = SearchEnd::NotStarted;
  int added = 0;    // cameras taken into the set (one already there counts too)
  int leftOut = 0;  // answered, but not of the accepted vendor and models
};

// One search whose cameras join the set. A camera is reached at the address its record
// gives, which must be an IPv4 address: any other text from the network is not followed,
// and unusable hears of such a camera; taken hears of each camera that joins.
SearchAdded AddSearchedCameras(
    bool anyModel, CameraSet* set,
    const std::function<void(const discovery::CameraFields&)>& unusable,
    const std::function<void(const discovery::CameraFields&)>& taken = {});
