// The cache services. Simulated memory is always coherent, so the effect that
// matters is on the emulated CPU: code it translated before a patch must not
// run after it. The calls are also counted, so tests can check that every
// patch was followed by the flush.
#include "model/cpu/caches.h"

#include "model/console.h"
#include "platform/kernel.h"

#include "model/cpu/cpu.h"

namespace model {

CacheCounts& cacheCounts() {
  static CacheCounts counts;
  return counts;
}

namespace {
void dropTranslatedCode() {
  if (Console::exists()) Console::current().cpu().invalidateInstructionCache();
}
}  // namespace

}  // namespace model

extern "C" {

void sceKernelDcacheWritebackAll() { ++model::cacheCounts().dataWriteback; }
void sceKernelDcacheWritebackInvalidateAll() { ++model::cacheCounts().dataWritebackInvalidate; }
void sceKernelIcacheInvalidateAll() {
  ++model::cacheCounts().instructionInvalidate;
  model::dropTranslatedCode();
}

}  // extern "C"
