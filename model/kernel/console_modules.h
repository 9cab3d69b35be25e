// The console's own modules as the model has them: the ones our modules scan,
// patch or call through import stubs, each with a real record and tables.
//
//  - "scePower_Service": its code holds the hookable power function (entered by
//    the suspend sequence with its 0x58-byte record), the marker word the
//    engine scans for and the word the menu's sleep-plug-in support scans for.
//  - "sceController_Service": exports the controller read.
//  - "sceDisplay_Service": exports the frame-buffer call under this system
//    version's NID.
//  - "sceImpose_Driver": imports both through stubs; its thread reads the
//    controller and makes the frame-buffer call at every vertical blank.
#pragma once
#include <functional>

#include "platform/types.h"

namespace model {

class Console;

// Creates the modules and starts the impose driver's thread.
void bootConsoleModules(Console& console);

// The NIDs this system version's impose driver imports its two calls under.
u32 imposeControllerNid(s32 systemVersion);
u32 imposeDisplayNid(s32 systemVersion);

// What the hookable power function saw: how often its body ran to the end,
// and the first word of the record it was called with the last time.
struct PowerFunctionLog {
  u32 completed = 0;
  u32 lastRecordWord = 0;
};
PowerFunctionLog& powerFunctionLog();
// Called from the hookable function's body, after its first instructions and
// before it returns: during a suspend, with memory as the suspend left it.
// Tests look at memory there (the moment of a snapshot or right after a restore).
std::function<void()>& powerFunctionObserver();

// The impose driver's controller record, as its last read left it.
ConsoleAddress imposeControllerRecord();

}  // namespace model
