// SPDX-License-Identifier: MIT
#pragma once
// The upload's multipart body for one slot and one file, built once and then only read, so that
// any number of uploads of the same file (one per camera) can send it at the same time.
#include <QString>
#include <cstdint>
#include <memory>

class UploadBody {
 public:
  // Null when the path does not fit its buffer, names no regular file, or the file cannot be
  // read whole; nothing is left to release then.
  static std::shared_ptr<const UploadBody> Build(uint32_t slot, const QString& path);

  ~UploadBody();
  UploadBody(const UploadBody&) = delete;
  UploadBody& operator=(const UploadBody&) = delete;

  const uint8_t* Data() const { return m_data; }
  uint32_t Size() const { return m_size; }

 private:
  UploadBody(uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
  uint8_t* m_data;
  uint32_t m_size;
};
