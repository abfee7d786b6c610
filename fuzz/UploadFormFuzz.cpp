// SPDX-License-Identifier: MIT
// The simulated camera's upload form, as any client may send it: the Content-Type line,
// then the body, in pieces of any size. Where the pieces fall must not change the verdict
// or the bytes stored.
#include <cstdlib>
#include <string>
#include <string_view>

#include "camsim/MultipartForm.h"

namespace {

struct Outcome {
  std::string begin;
  std::string finish;
  int slot = 0;
  std::string stored;
};

Outcome Read(std::string_view contentType, std::string_view body, size_t piece) {
  Outcome out;
  camsim::UploadFormReader reader(
      [&](int slot) { return slot >= 1 && slot <= 5; },
      [&](const char* data, size_t size) { out.stored.append(data, size); });
  out.begin = reader.Begin(contentType);
  if (!out.begin.empty()) return out;
  for (size_t at = 0; at < body.size(); at += piece)
    reader.Feed(body.data() + at, std::min(piece, body.size() - at));
  out.finish = reader.Finish();
  out.slot = reader.Slot();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 23;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t line = rest.find('\n');
  if (line == std::string_view::npos) return 0;
  const std::string_view contentType = rest.substr(0, line);
  const std::string_view body = rest.substr(line + 1);

  const Outcome whole = Read(contentType, body, body.size() + 1);
  const Outcome pieces = Read(contentType, body, piece);
  if (whole.begin != pieces.begin || whole.finish != pieces.finish) std::abort();
  // A good form stores the same bytes however it arrived, and never more than the body held.
  if (whole.begin.empty() && whole.finish.empty()) {
    if (whole.slot != pieces.slot || whole.stored != pieces.stored) std::abort();
    if (whole.stored.size() > body.size()) std::abort();
  }
  return 0;
}
