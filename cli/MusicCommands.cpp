// Placeholder until the music commands land; replaced by their implementation.
#include <cstdio>

#include "cli/Commands.h"

static int NotYet(const char* name) {
  std::fprintf(stderr, "sonvelle-cli %s: not built yet\n", name);
  return 2;
}
int RunUpload(int, char**) { return NotYet("upload"); }
int RunList(int, char**) { return NotYet("list"); }
int RunPlay(int, char**) { return NotYet("play"); }
int RunStop(int, char**) { return NotYet("stop"); }
