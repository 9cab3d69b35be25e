// The console's machine-code entries of the power-service hook (hook_entries.S)
// and the one word of the engine's state the save trampoline reads.
#pragma once
#include "platform/types.h"

extern "C" {

// Entered by the jump written over the hook site on a save, with the hooked
// function's entry registers; records the call, builds the image and goes on
// in the hooked function. Not callable from C++: it has no ABI of its own.
void ambervaleSaveTrampoline();
// Entered by the jump written over the hook site on a load; forwards to
// RunRestoreRoutine with every register untouched.
void ambervaleRestoreForwarder();

// Where the engine keeps HookContinuation. The trampoline runs before it may
// call anything (its return address is still the hooked function's), so it
// reads the word through this constant instead of an accessor call.
extern CodeAddress* const ambervaleHookContinuationWord;
}
