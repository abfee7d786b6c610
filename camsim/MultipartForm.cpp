#include "camsim/MultipartForm.h"

#include <cctype>

#include "camsim/CameraStorage.h"

namespace camsim {
namespace {

constexpr size_t kMaxPartHeader = 8192;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Value of a `key=value` or `key="value"` parameter in a header value; false when absent.
bool ParamOf(std::string_view header, std::string_view key, std::string* value) {
  size_t at = header.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = header.substr(at + 1);
    const size_t next = rest.find(';');
    std::string_view param = Trim(rest.substr(0, next));
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos && Lower(Trim(param.substr(0, eq))) == key) {
      std::string_view v = Trim(param.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      *value = std::string(v);
      return true;
    }
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return false;
}

}  // namespace

std::string BoundaryOf(std::string_view contentType) {
  std::string boundary;
  ParamOf(contentType, "boundary", &boundary);
  return boundary;
}

std::string CheckUploadForm(std::string_view contentType, std::string_view body, UploadForm* form) {
  if (Lower(Trim(contentType.substr(0, contentType.find(';')))) != "multipart/form-data")
    return "the request is not a multipart form";
  const std::string boundary = BoundaryOf(contentType);
  if (boundary.empty() || boundary.size() > 70) return "the Content-Type header has no usable boundary";
  const std::string opening = "--" + boundary + "\r\n";
  if (body.substr(0, opening.size()) != opening) return "the body does not begin with the boundary line";
  const std::string closing = "\r\n--" + boundary + "--";
  std::string_view framed = body;
  if (framed.size() >= 2 && framed.substr(framed.size() - 2) == "\r\n") framed.remove_suffix(2);
  if (framed.size() < opening.size() + closing.size() ||
      framed.substr(framed.size() - closing.size()) != closing)
    return "the body does not end with the closing boundary line";

  const size_t headerStart = opening.size();
  const size_t headerEnd = body.find("\r\n\r\n", headerStart);
  if (headerEnd == std::string_view::npos || headerEnd - headerStart > kMaxPartHeader ||
      headerEnd + 4 > framed.size() - closing.size())
    return "the form part has no complete header";

  std::string disposition;
  bool seenDisposition = false;
  for (std::string_view headers = body.substr(headerStart, headerEnd - headerStart); !headers.empty();) {
    const size_t eol = headers.find("\r\n");
    const std::string_view line = headers.substr(0, eol);
    headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return "the form part has a malformed header line";
    if (Lower(Trim(line.substr(0, colon))) == "content-disposition") {
      if (seenDisposition) return "the form part has two Content-Disposition lines";
      seenDisposition = true;
      disposition = std::string(Trim(line.substr(colon + 1)));
    }
  }
  if (!seenDisposition || Lower(disposition.substr(0, disposition.find(';'))) != "form-data")
    return "the form part is not form-data";
  std::string field, fileName;
  if (!ParamOf(disposition, "name", &field) || field != "upload") return "the form field is not named upload";
  if (!ParamOf(disposition, "filename", &fileName)) return "the form part carries no file name";
  const int slot = SlotFromFileName(fileName);
  if (slot == 0) return "the file name must be one of 01.mp3 to 05.mp3";

  const size_t dataStart = headerEnd + 4;
  const std::string_view data = body.substr(dataStart, framed.size() - closing.size() - dataStart);
  if (data.find("\r\n--" + boundary) != std::string_view::npos) return "the form carries more than one part";
  form->slot = slot;
  form->fileBytes = data;
  return {};
}

}  // namespace camsim
