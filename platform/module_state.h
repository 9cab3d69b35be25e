// Each module keeps all of its state in one plain structure reached through one
// accessor. On the console it is an ordinary global in the module's data; in the
// model it lies in the module's data inside simulated main memory, so that a
// restore of memory brings it back as it does on the console.
#pragma once
#include "platform/types.h"

namespace platform {

#if defined(AMBERVALE_CONSOLE)
template <typename State>
inline State moduleStateStorage{};

template <typename State>
inline State& moduleState(const char* /*moduleName*/) {
  return moduleStateStorage<State>;
}
#else
// Zeroed storage for a module's state in simulated main memory; the same block
// for the same module name while the model runs.
void* hostModuleStateStorage(const char* moduleName, u32 size, u32 alignment);
// Counts the consoles booted so far, so that a cached block is fetched again
// after every boot.
u32 hostConsoleGeneration();

template <typename State>
inline State& moduleState(const char* moduleName) {
  static_assert(__is_trivially_copyable(State), "module state must be plain data");
  static State* cached = nullptr;
  static u32 cachedGeneration = 0;
  const u32 generation = hostConsoleGeneration();
  if (cached == nullptr || cachedGeneration != generation) {
    cached = static_cast<State*>(hostModuleStateStorage(moduleName, sizeof(State), alignof(State)));
    cachedGeneration = generation;
  }
  return *cached;
}
#endif

}  // namespace platform
