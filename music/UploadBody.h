// SPDX-License-Identifier: MIT
#pragma once
// The upload's multipart body for one slot and one file. Only its few framing bytes are held;
// the file's bytes are read from the file as they are sent, so a body costs no memory of its
// size, and any number of uploads of the same file (one per camera) can send it at once.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class UploadBody {
 public:
  // Null when the path does not fit its buffer, names no regular file that can be opened and
  // read to its last byte, or the body would be too large to announce; nothing is left to
  // release then.
  static std::shared_ptr<const UploadBody> Build(uint32_t slot, const QString& path);

  ~UploadBody();
  UploadBody(const UploadBody&) = delete;
  UploadBody& operator=(const UploadBody&) = delete;

  uint32_t Size() const { return m_size; }
  // Copies the `bytes` at `offset` into `into`. False when they cannot be had as they were when
  // the body was built: the file shrank, could not be read, or was written since. The closing
  // boundary is handed out only after that last check, so a camera never gets a mixed file
  // whole. Safe from many threads at once.
  bool Read(uint64_t offset, void* into, size_t bytes) const;

 private:
  UploadBody(std::string head, int fd, uint64_t fileBytes, timespec modified);
  bool FileUnchanged() const;

  std::string m_head;  // the part's headers up to the file's first byte
  int m_fd;
  uint64_t m_fileBytes;
  timespec m_modified;
  uint32_t m_size;
};
