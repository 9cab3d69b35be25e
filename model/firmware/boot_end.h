// What changes once the system has booted and the game runs: up to 5.55 the
// InitForKernel services live in init.prx, which unloads itself then, and
// the loader unlinks the stubs of every module that imported them.
#pragma once

namespace model {
class Console;
}

namespace model::firmware {

// Called as the game's own threads start.
void finishBoot(Console& console);
// Whether InitForKernel is gone on the running console: its services then
// answer the "library not linked" error to host callers too.
bool initLibraryGone();

}  // namespace model::firmware
