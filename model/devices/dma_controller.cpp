/*
 * Copies between two host pointers after translating them to console addresses, on which the range
 * and overlap checks are made.
 */
#include "model/devices/dma_controller.h"

#include <cstring>

#include "model/console.h"
#include "model/fail.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"

extern "C" {

s32 sceDmacMemcpy(void* destination, const void* source, SceSize size) {
  if (destination == nullptr || source == nullptr) return model::error::kIllegalArgument;
  if (size == 0) return 0;
  model::Memory& memory = model::Console::current().memory();
  const ConsoleAddress to = memory.addressOf(destination);
  const ConsoleAddress from = memory.addressOf(source);
  // Every byte of both ranges must be memory (fails the run otherwise).
  memory.bytes(to, size);
  memory.bytes(from, size);
  // Comparing distances avoids an end address that could overflow: 0x100 and 0x180 are 0x80 apart,
  // so a size of 0x100 overlaps. Equal addresses count as overlapping too.
  if ((to < from && from - to < size) || (from <= to && to - from < size)) {
    model::fail("sceDmacMemcpy with overlapping ranges");
  }
  std::memcpy(destination, source, size);
  return 0;
}

}  // extern "C"
