// The console's answers to where the hook site's jumps go: the hand-written
// entries of hook_entries.S. The model has functions on its CPU's registers
// for both (engine/host/save_trampoline.cpp).
#include "engine/console/hook_entries.h"

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/address.h"
#include "platform/module_state.h"

extern "C" constinit CodeAddress* const ambervaleHookContinuationWord =
    &platform::moduleStateStorage<ambervale::EngineState>.hookContinuation;

namespace ambervale {

CodeAddress saveTrampolineAddress() {
  return platform::codeAddressOf<&ambervaleSaveTrampoline>();
}

CodeAddress restoreEntryAddress() {
  return platform::codeAddressOf<&ambervaleRestoreForwarder>();
}

}  // namespace ambervale
