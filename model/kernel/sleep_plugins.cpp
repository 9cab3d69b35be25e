/*
 * Builds the two plug-ins' module records and the functions that one of them exports. The export
 * table ties each NID to a function here; saves and loads made through it are noted in one shared
 * record, which sleepPatchCalls hands out for reading and for setting the answer.
 */
#include "model/kernel/sleep_plugins.h"

#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace model {
namespace {

// The engine's library, which "sleep_patch" offers under the same name and NIDs.
constexpr char kLibraryName[] = "PspLsLibrary";
constexpr u32 kNidSaveState = 0xC118AA99;
constexpr u32 kNidLoadState = 0xE34921F7;
constexpr u32 kNidPeekButtons = 0x743B4BE7;

SleepPatchCalls calls;

int sleepPatchSave(int slot, int global) {
  ++calls.saves;
  calls.lastSlot = slot;
  calls.lastGlobal = global;
  // Runs after the call is noted, so the callback already sees it counted.
  if (calls.onCall) calls.onCall();
  return 0;
}

int sleepPatchLoad(int slot, int global) {
  ++calls.loads;
  calls.lastSlot = slot;
  calls.lastGlobal = global;
  if (calls.onCall) calls.onCall();
  // Read after the callback, which may therefore still change the answer.
  return calls.loadResult;
}

int sleepPatchPeek(platform::CtrlData* records, int count) { return sceCtrlPeekBufferPositive(records, count); }

}  // namespace

SleepPatchCalls& sleepPatchCalls() { return calls; }

ModuleDescription sleepPatchModule(bool exportsControllerHook, bool exportsLibrary) {
  // Building the module wipes the shared record, so a load result or callback must be set
  // afterwards.
  calls = {};
  ModuleDescription module;
  module.name = kSleepPatchName;
  module.textSize = kSleepPatchTextSize;
  if (exportsLibrary) {
    LibraryExports library;
    library.library = kLibraryName;
    library.version = 0x0000;
    library.functions = {{kNidSaveState, platform::codeAddressOf<&sleepPatchSave>()},
                         {kNidLoadState, platform::codeAddressOf<&sleepPatchLoad>()}};
    if (exportsControllerHook) {
      library.functions.push_back({kNidPeekButtons, platform::codeAddressOf<&sleepPatchPeek>()});
    }
    module.exports.push_back(library);
  }
  return module;
}

ModuleDescription sleepModeTestModule() {
  ModuleDescription module;
  module.name = kSleepModeTestName;
  module.textSize = kSleepModeTestTextSize;
  return module;
}

}  // namespace model
