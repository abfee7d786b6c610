// SPDX-License-Identifier: MIT
#pragma once
// What the upload progress dialog needs of the window whose job it runs: the
// camera connection, the job lists, the result field and the Play buttons.
#include <cstdint>

class CameraMusic;
struct UploadJob;

class CUploadHost {
 public:
  virtual ~CUploadHost() = default;
  virtual CameraMusic& UploadMusic() = 0;
  virtual const UploadJob& UploadJobLists() const = 0;
  virtual int32_t& UploadResult() = 0;
  // Called on the user-interface thread.
  virtual void SetSlotPlayEnabled(uint32_t slot, bool enabled) = 0;
  // Entry index of the job lists is on the card; called on the user-interface thread.
  virtual void OnEntryUploaded(int index) { (void)index; }
};
