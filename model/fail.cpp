/*
 * Prints the message to stderr, then aborts without unwinding or running destructors.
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

}  // namespace model
