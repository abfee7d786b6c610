// SPDX-License-Identifier: MIT
#pragma once
// Checks an upload as the camera does, while it streams in: one multipart form part named
// "upload" carrying a slot file name, framed by the boundary of the Content-Type header.
// The file's bytes are handed on as they pass; what is held at any time is the part header
// and a few bytes at the end that may turn out to be the closing boundary line.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace camsim {

class UploadFormReader {
 public:
  // onPart: the part header is accepted and names this slot; false stops the file's bytes.
  // onData: the next bytes of the file.
  UploadFormReader(std::function<bool(int slot)> onPart,
                   std::function<void(const char*, size_t)> onData)
      : m_onPart(std::move(onPart)), m_onData(std::move(onData)) {}

  // Empty when the Content-Type is a multipart form with a usable boundary, else the reason.
  std::string Begin(std::string_view contentType);
  void Feed(const char* data, size_t size);
  // After the last byte: empty when the form is good (every file byte was handed on), else
  // the reason the camera gives with 400.
  std::string Finish();
  int Slot() const { return m_slot; }

 private:
  enum class Phase { kHead, kData, kSkip };
  void FeedHead();
  void Hold(const char* data, size_t size);
  void Pass(const char* data, size_t size);

  std::function<bool(int)> m_onPart;
  std::function<void(const char*, size_t)> m_onData;
  std::string m_opening;    // "--B" CR LF
  std::string m_closing;    // CR LF "--B--"
  std::string m_delimiter;  // CR LF "--B"
  Phase m_phase = Phase::kHead;
  size_t m_total = 0;
  std::string m_head;  // opening line and part header, until the header ends
  bool m_openingChecked = false;
  bool m_openingGood = false;
  bool m_headerFound = false;
  size_t m_dataStart = 0;
  std::string m_headReason;
  int m_slot = 0;
  bool m_passing = false;
  std::string m_held;   // file bytes not yet handed on: they may be the closing line
  std::string m_last;   // the last bytes of the body, for the end check
  std::string m_carry;  // the last bytes handed on, for a delimiter split across pieces
  bool m_secondPart = false;
};

// The boundary parameter of a multipart Content-Type value, quotes removed; empty when absent.
std::string BoundaryOf(std::string_view contentType);

}  // namespace camsim
