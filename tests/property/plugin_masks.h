// What of the plug-ins' own state may differ between the game's frames after
// a save and after its load, each word with its reason: the engine's record
// of whether it saved or loaded, the menu's notice of that outcome and its
// request words, the two threads that act on the outcome (the engine's writer
// and the menu's thread) with their stacks and kernel records, the
// semaphores and block of the request under way, the scheduler's running
// counts, and the clock. And what must agree again once both plug-ins are
// done with the outcome.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "model/game/game_trace.h"
#include "platform/types.h"

namespace model {
class Console;
}

namespace moments {

inline constexpr char kMenuFile[] = "velmora_glint_mod.prx";
inline constexpr char kEngineFile[] = "ambervale_umdid.prx";
inline constexpr char kWriterThread[] = "InOutThread";
inline constexpr char kMenuThread[] = "StatesThread";

// The shipped file as dist/ holds it.
std::filesystem::path shippedModule(const char* file);

// Adds the plug-ins' masks; `clockThreads` are the game's threads that run
// by the clock (TracedGame::clockThreads).
void maskPlugins(model::Console& console, const std::vector<std::string>& clockThreads, model::TraceMasks& masks);

// Runs until the plug-ins are done with the outcome (the engine's writer
// waits for the next request, the menu's thread for the controller hook) and
// describes what the masks left out of the frames: those threads' waits and
// the words of the request under way, which must then be the same after a
// save and after its load. Empty when they never settle.
std::string settledPlugins(model::Console& console);

// Names an address: the plug-in whose image holds it, else the block, and
// the thread whose stack it is.
std::string describeAddress(model::Console& console, ConsoleAddress address);

}  // namespace moments
