/*
 * Ends the run with a message on stderr, flushed before the abort, and formats words for such
 * messages.
 */
#include "model/fail.h"

#include <cstdio>
#include <cstdlib>

namespace model {

void fail(const std::string& message) {
  std::fprintf(stderr, "console model: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string hexWord(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

}  // namespace model
