#pragma once
// Checks an upload as the camera does: one multipart form part named "upload"
// carrying a slot file name, framed by the boundary of the Content-Type header.
#include <string>
#include <string_view>

namespace camsim {

struct UploadForm {
  int slot = 0;
  std::string_view fileBytes;  // points into the body that was checked
};

// Returns an empty text on success, else the reason the camera gives with 400.
std::string CheckUploadForm(std::string_view contentType, std::string_view body, UploadForm* form);

// The boundary parameter of a multipart Content-Type value, quotes removed; empty when absent.
std::string BoundaryOf(std::string_view contentType);

}  // namespace camsim
