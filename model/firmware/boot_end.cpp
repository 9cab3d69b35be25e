/*
 * Unlinks the InitForKernel imports after boot on k500 systems and remembers for which console
 * generation it did so.
 */
#include "model/firmware/boot_end.h"

#include "model/console.h"
#include "model/firmware/system_versions.h"
#include "model/kernel/modules.h"
#include "platform/module_state.h"

namespace model::firmware {
namespace {

constexpr char kInitLibrary[] = "InitForKernel";
// The console generation whose InitForKernel went away; 0 for none.
u32 goneOn = 0;

}  // namespace

void finishBoot(Console& console) {
  if (nidGeneration(console.config().systemVersion) != NidGeneration::k500) return;
  console.modules().unlinkImportsOf(kInitLibrary);
  goneOn = platform::hostConsoleGeneration();
}

// The mark lapses by itself when the generation changes; the zero test keeps an unset mark from
// matching.
bool initLibraryGone() { return goneOn != 0 && goneOn == platform::hostConsoleGeneration(); }

}  // namespace model::firmware
