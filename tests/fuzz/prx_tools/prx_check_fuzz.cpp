// The checker reads PRX files from anywhere: any bytes give a report and a
// list of problems, never a crash or a read outside the input.
#include <cstddef>
#include <cstdint>

#include "console/tools/prx_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const prx::Bytes bytes(data, data + size);
  const prx::PrxCheck check = prx::checkPrx(bytes);
  (void)check;
  return 0;
}
