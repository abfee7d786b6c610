// SPDX-License-Identifier: MIT
#include "camsim/MultipartForm.h"

#include <algorithm>
#include <cctype>

#include "camsim/CameraStorage.h"

namespace camsim {
namespace {

// Reads a form with a single file from a body that arrives in pieces, without keeping the file in
// memory. Begin derives the boundary lines, and Feed collects bytes until FeedHead can judge the
// part's header. From then on Hold passes file data to Pass and keeps back what may be the closing
// line. Finish checks the ending and hands over the last bytes. Data goes out before the ending is
// known, so it counts only once Finish returns an empty string.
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
  // In form-data; name="upload"; filename="01.mp3" the first ';' is at 9 and the next one 14 into
  // the rest, so at moves to 9 + 1 + 14 = 24. The first match wins, and key must be given in lower
  // case.
  size_t at = header.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = header.substr(at + 1);
    const size_t next = rest.find(';');
    std::string_view param = Trim(rest.substr(0, next));
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos && Lower(Trim(param.substr(0, eq))) == key) {
      std::string_view v = Trim(param.substr(eq + 1));
      // The length test keeps a lone quote, which is both front and back, from making the size
      // negative.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      *value = std::string(v);
      return true;
    }
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return false;
}

// The part's header lines; sets the slot, or returns the reason they are refused.
std::string CheckPartHeader(std::string_view headers, int* slot) {
  std::string disposition;
  bool seenDisposition = false;
  while (!headers.empty()) {
    // The caller cuts the headers before the blank line, so the last line has no CR LF and is
    // taken whole.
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
  if (!ParamOf(disposition, "name", &field) || field != "upload")
    return "the form field is not named upload";
  if (!ParamOf(disposition, "filename", &fileName)) return "the form part carries no file name";
  *slot = SlotFromFileName(fileName);
  if (*slot == 0) return "the file name must be one of 01.mp3 to 05.mp3";
  return {};
}

}  // namespace

std::string BoundaryOf(std::string_view contentType) {
  std::string boundary;
  ParamOf(contentType, "boundary", &boundary);
  return boundary;
}

std::string UploadFormReader::Begin(std::string_view contentType) {
  if (Lower(Trim(contentType.substr(0, contentType.find(';')))) != "multipart/form-data")
    return "the request is not a multipart form";
  const std::string boundary = BoundaryOf(contentType);
  if (boundary.empty() || boundary.size() > 70)
    return "the Content-Type header has no usable boundary";
  // These stay empty when Begin refuses, which is how Feed and Finish know there is no form. For
  // the boundary "abc" the opening and the delimiter have 7 bytes each and the closing has 9.
  m_opening = "--" + boundary + "\r\n";
  m_closing = "\r\n--" + boundary + "--";
  m_delimiter = "\r\n--" + boundary;
  return {};
}

void UploadFormReader::Feed(const char* data, size_t size) {
  if (m_opening.empty()) return;
  m_total += size;
  // The closing line with its optional CR LF is all the end check needs.
  const size_t keep = m_closing.size() + 2;
  if (size >= keep)
    m_last.assign(data + size - keep, keep);
  else {
    // Small pieces may cut the closing line anywhere, so the tail is pieced together: with 11
    // bytes to keep, 11 old and 4 new ones lose the first 4.
    m_last.append(data, size);
    if (m_last.size() > keep) m_last.erase(0, m_last.size() - keep);
  }
  // FeedHead itself passes on the data behind the header, so a piece that completes the header
  // must not reach the Hold below as well.
  if (m_phase == Phase::kHead) {
    m_head.append(data, size);
    FeedHead();
  } else if (m_phase == Phase::kData) {
    Hold(data, size);
  }
}

void UploadFormReader::FeedHead() {
  if (!m_openingChecked && m_head.size() >= m_opening.size()) {
    m_openingChecked = true;
    m_openingGood = m_head.compare(0, m_opening.size(), m_opening) == 0;
    if (!m_openingGood) m_phase = Phase::kSkip;
  }
  if (!m_openingGood) return;
  const size_t start = m_opening.size();
  const size_t end = m_head.find("\r\n\r\n", start);
  if (end == std::string::npos) {
    // A header of the full 8192 bytes may still lack one of the four bytes that end it, so 8195
    // bytes are waited for and 8196 are too many.
    if (m_head.size() - start > kMaxPartHeader + 3)
      m_phase = Phase::kSkip;  // the header never ends in time
    return;
  }
  // A large piece can bring an overlong header together with its end, so the limit is tested here
  // as well.
  if (end - start > kMaxPartHeader) {
    m_phase = Phase::kSkip;
    return;
  }
  m_headerFound = true;
  // An offset in the whole body, as m_head has held everything since the first byte; Finish
  // compares it with offsets counted from m_total.
  m_dataStart = end + 4;
  m_headReason = CheckPartHeader(std::string_view(m_head).substr(start, end - start), &m_slot);
  m_phase = m_headReason.empty() ? Phase::kData : Phase::kSkip;
  // When m_onPart declines, the data is still scanned but not handed on, so Finish can judge the
  // form all the same.
  m_passing = m_headReason.empty() && m_onPart(m_slot);
  if (m_phase == Phase::kData) Hold(m_head.data() + m_dataStart, m_head.size() - m_dataStart);
  m_head.clear();
  m_head.shrink_to_fit();
}

void UploadFormReader::Hold(const char* data, size_t size) {
  m_held.append(data, size);
  // The closing line and its optional CR LF may be the last bytes so far. For "abc" that is 11:
  // with 16 held, 5 go out.
  const size_t keep = m_closing.size() + 2;
  if (m_held.size() <= keep) return;
  const size_t out = m_held.size() - keep;
  Pass(m_held.data(), out);
  m_held.erase(0, out);
}

void UploadFormReader::Pass(const char* data, size_t size) {
  if (size == 0) return;
  const std::string_view piece(data, size);
  // One byte less than the delimiter is carried over, enough to find one split between two pieces,
  // such as CR LF "--" and then "abc", yet too short to contain a whole one.
  const size_t tail = m_delimiter.size() - 1;
  const std::string joint = m_carry + std::string(piece.substr(0, tail));
  if (joint.find(m_delimiter) != std::string::npos ||
      piece.find(m_delimiter) != std::string_view::npos)
    m_secondPart = true;
  if (size >= tail)
    m_carry.assign(piece.substr(size - tail));
  else
    m_carry = (m_carry + std::string(piece)).substr(std::max(m_carry.size() + size, tail) - tail);
  // Data stops at the piece in which a further delimiter is found; earlier pieces have gone out
  // already.
  if (m_passing && !m_secondPart) m_onData(data, size);
}

std::string UploadFormReader::Finish() {
  if (m_opening.empty()) return "the request is not a multipart form";
  if (!m_openingGood) return "the body does not begin with the boundary line";
  const bool crlf = m_last.size() >= 2 && m_last.compare(m_last.size() - 2, 2, "\r\n") == 0;
  const size_t framed = m_total - (crlf ? 2 : 0);
  const size_t framedInLast = m_last.size() - (crlf ? 2 : 0);
  // The length test keeps the closing line from sharing its CR LF with the opening line.
  if (framed < m_opening.size() + m_closing.size() || framedInLast < m_closing.size() ||
      m_last.compare(framedInLast - m_closing.size(), m_closing.size(), m_closing) != 0)
    return "the body does not end with the closing boundary line";
  const size_t dataEnd = framed - m_closing.size();
  // Equal offsets mean an empty file, which is accepted; a larger start means the closing line
  // overlaps the blank line.
  if (!m_headerFound || m_dataStart > dataEnd) return "the form part has no complete header";
  if (!m_headReason.empty()) return m_headReason;
  // The held bytes that come before the closing line are the file's last ones.
  const size_t heldStart = m_total - m_held.size();
  // With 100 bytes before the data, 50 of data and the 9-byte closing line of "abc", the total is
  // 159 and the 11 held bytes start at 148; dataEnd is 150, so 2 bytes go out. A final CR LF would
  // make that 0.
  Pass(m_held.data(), dataEnd - heldStart);
  m_held.clear();
  if (m_secondPart) return "the form carries more than one part";
  return {};
}

}  // namespace camsim
