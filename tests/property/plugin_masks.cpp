/*
 * Builds the list of plug-in memory, threads and stacks that a comparison of frames must leave
 * out, and then reports on part of what was left out. maskPlugins locates each plug-in's state
 * through its module record and its shipped file, masks the words that follow the outcome, and
 * passes the kernel's side to maskKernelRecords. settledPlugins runs the console until both
 * plug-in threads wait for new work and writes their waits and request words as text, so two runs
 * can be compared as strings. Both go through stateOf, which fails the run when a module's layout
 * is not the one the offsets assume.
 */
#include "tests/property/plugin_masks.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/engine_state.h"
#include "engine/staging.h"
#include "menu/core/menu_state.h"
#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/kernel/console_modules.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/memory_map.h"
#include "platform/records.h"
#include "tests/property/kernel_record_masks.h"

namespace moments {
namespace {

// Room for the engine's write of a state file on a card of typical speed.
constexpr u64 kSettleUs = 20'000'000;
// The waits of the plug-ins' threads between requests.
constexpr char kWriterIdle[] = "semaphore \"SemaController\"";
// The closing quote matters: the wait is matched as a prefix, and without it a semaphore whose
// name only begins with these letters would pass as idle.
constexpr char kMenuIdle[] = "semaphore \"sema\"";
// How the model names the stacks it gives emulated code.
constexpr char kEmulatedStack[] = "an emulated stack";

// A file that cannot be opened gives an empty vector and no error; imageBytes then returns 0,
// which the layout check in stateOf rejects.
std::vector<u8> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// The bytes a shipped module takes in memory, its zeroed data included: the
// memory size of the file's one loadable segment.
u32 imageBytes(const char* module) {
  // Any name but "Ambervale" selects the menu's file, so a third module would need its own case
  // here.
  const std::vector<u8> file = readBytes(shippedModule(std::string(module) == "Ambervale" ? kEngineFile : kMenuFile));
  // Builds a little-endian word byte by byte, so neither the host's byte order nor alignment
  // matters. A file too short for the word gives 0.
  auto word = [&](u32 at) -> u32 {
    if (at + 4 > file.size()) return 0;
    return static_cast<u32>(file[at]) | static_cast<u32>(file[at + 1]) << 8 | static_cast<u32>(file[at + 2]) << 16 |
           static_cast<u32>(file[at + 3]) << 24;
  };
  constexpr u32 kProgramHeaderOffset = 0x1c;  // e_phoff
  constexpr u32 kMemorySizeOffset = 0x14;     // p_memsz of the first program header
  // Two reads: the first finds the program header table, the second the memory size in its first
  // entry. With the table at 0x34, the size is read at 0x48.
  return word(word(kProgramHeaderOffset) + kMemorySizeOffset);
}

// Where a plug-in keeps its state: its zeroed data, which holds nothing else.
ConsoleAddress stateOf(model::Console& console, const char* module, usize bytes) {
  const platform::ModuleRecord* record = console.modules().find(module);
  if (record == nullptr) model::fail(std::string(module) + " is not loaded");
  const u32 image = imageBytes(module);
  // The state must begin right after the text, rounded up to 16 bytes, and run to the image's end.
  // A textSize of 0x1234 rounds to 0x1240, so the image must be exactly 0x1240 plus `bytes`; any
  // other variable in the data would break the equality.
  if (((record->textSize + 15) & ~15u) != image - bytes) {
    model::fail(std::string(module) + "'s data holds more than its state: the masks would miss its words");
  }
  // Counted back from the end of the image, which after the check above is the same address as the
  // rounded end of the text.
  return record->textAddress + image - static_cast<u32>(bytes);
}

}  // namespace

std::filesystem::path shippedModule(const char* file) { return std::filesystem::path(DIST_DIR) / file; }

// Appends to `all` and clears nothing. Both plug-ins must be loaded, or stateOf fails. The stack
// masks depend on which thread holds each page at the time of the call, so they describe that
// moment only.
void maskPlugins(model::Console& console, const std::vector<std::string>& clockThreads, model::TraceMasks& all) {
  std::vector<model::MaskedRange>& masks = all.words;
  const ConsoleAddress state = stateOf(console, "Ambervale", sizeof(ambervale::EngineState));
  auto field = [&](u32 offset, const char* reason) { masks.push_back({state + offset, 4, reason}); };
  using ambervale::EngineState;
  field(offsetof(EngineState, savePending),
        "the engine's save under way: set from the save's request until its file is written, while a load "
        "ends the request at its resume");
  field(offsetof(EngineState, restoreSeen), "the restore routine's mark: what tells a load from the save it came from");
  field(offsetof(EngineState, alarmState),
        "the engine's wake alarm: the save's is put away after the write, a load's at its resume");
  field(offsetof(EngineState, requestKind), "the request under way: the save's until its file is written, none after a load");
  field(offsetof(EngineState, lastResult), "the outcome the engine reports: saved, or loaded");
  field(offsetof(EngineState, staging) + offsetof(ambervale::StagingState, claim),
        "the upper memory the request under way claimed: the save holds it until the write, a load gives it "
        "back at its resume");
  masks.push_back({model::imposeControllerRecord(), 4,
                   "the time stamp of the impose driver's last controller read: the clock's low 32 bits"});
  // The menu tells the player what happened, "SAVING STATE..." or "STATE
  // LOADED": the notice, and the picture it keeps from under its box.
  const ConsoleAddress menuState = stateOf(console, "PspVelmoraGlintMod", sizeof(velmora::MenuState));
  masks.push_back({menuState + static_cast<u32>(offsetof(velmora::MenuState, ui) + offsetof(velmora::UiState, notice)),
                   static_cast<u32>(sizeof(velmora::NoticeBackup)),
                   "the menu's notice of the outcome (\"SAVING STATE...\" after a save, \"STATE LOADED\" after a "
                   "load) and the picture it keeps from under its box"});
  masks.push_back({menuState + static_cast<u32>(offsetof(velmora::MenuState, ui) + offsetof(velmora::UiState, drawTarget)),
                   static_cast<u32>(sizeof(velmora::DrawTarget)),
                   "the frame buffer the menu drew into last: the notice of the outcome goes into the frame "
                   "shown when it comes"});
  auto menuWord = [&](u32 offset, const char* reason) { masks.push_back({menuState + offset, 4, reason}); };
  using velmora::MenuState;
  constexpr u32 kCore = offsetof(MenuState, core);
  // Dividing and multiplying by 4 rounds the flag's offset down to its word, because menuWord
  // masks four bytes: a flag at offset 0x16 masks 0x14 to 0x17. The flag's neighbours in that word
  // are hidden too.
  menuWord(kCore + offsetof(velmora::CoreState, overlayFlag) / 4 * 4,
           "the display hook's parity of frame-buffer calls: the notice of the outcome makes calls of its own");
  menuWord(kCore + offsetof(velmora::CoreState, menuRequest),
           "the request the menu serves: the save's until the engine reports it written, none after a load");
  menuWord(kCore + offsetof(velmora::CoreState, handOverUnderWay) / 4 * 4,
           "the hand-over to the engine under way: the save's until its outcome, none after a load");
  all.threads.push_back({kMenuThread, "it waits for the engine's outcome and shows it: after a save until the file "
                                      "is written, after a load at once"});
  // The engine's writer does different work after a save and after a load,
  // by design: its wait, its priority and its stack are its outcome.
  all.threads.push_back({kWriterThread, "after a save it waits 600 ms and writes the state file at priority 4; "
                                        "after a load it reports the load and waits for the next request"});
  // Stacks are masked by whole trace pages, and the owner is asked for at each page's first
  // address.
  for (ConsoleAddress page = model::layout::kModelArea;
       page < model::layout::kModelArea + model::layout::kModelAreaSize; page += model::kTracePageBytes) {
    if (console.memory().describe(page).rfind(kEmulatedStack, 0) != 0) continue;
    // A page held by some other thread, such as one of the game's, matches neither branch below
    // and stays in the comparison.
    const std::string owner = console.cpu().stackOwnerAt(page);
    if (owner.empty()) {
      masks.push_back({page, model::kTracePageBytes,
                       "an emulated stack no call holds: what the last calls on it left, as below a thread's "
                       "stack pointer on the console (the resume's event handler takes another branch after a "
                       "load than after a save)"});
    } else if (owner.find(kWriterThread) != std::string::npos || owner.find(kMenuThread) != std::string::npos) {
      masks.push_back({page, model::kTracePageBytes, "the stack of the engine's writer or the menu's thread (above)"});
    }
  }
  // The kernel's own records of these threads, semaphores and the staging block change with the
  // request as well, so they are named here; the game's clock threads come from the caller.
  maskKernelRecords(console,
                    {{kWriterThread, kMenuThread},
                     {"SemaController", "SecondarySema", "RequestSema", "sema"},
                     {ambervale::kStagingBlockName},
                     clockThreads},
                    all);
}


// The console runs on during this call, so its state afterwards is later than the one the caller
// had.
std::string settledPlugins(model::Console& console) {
  // A thread that is not found counts as busy. The wait is compared as a prefix, so text after the
  // semaphore's name does not matter.
  auto idle = [&](const char* name, const char* wait) {
    const auto thread = console.scheduler().thread(console.scheduler().findThread(name));
    return thread && thread->waitingOn.rfind(wait, 0) == 0;
  };
  // Both threads must be idle at the same check: one may finish its part while the other still has
  // work from the same request. The limit is 20 seconds of the console's time.
  if (!console.runUntil([&] { return idle(kWriterThread, kWriterIdle) && idle(kMenuThread, kMenuIdle); },
                          kSettleUs)) {
    return "";
  }
  std::string text;
  for (const char* name : {kWriterThread, kMenuThread}) {
    // Used without a test because the wait above succeeded only by finding both threads.
    const auto t = console.scheduler().thread(console.scheduler().findThread(name));
    text += std::string(name) + ": priority " + std::to_string(t->priority) + ", " + t->waitingOn + "\n";
  }
  const ConsoleAddress engine = stateOf(console, "Ambervale", sizeof(ambervale::EngineState));
  const ConsoleAddress menu = stateOf(console, "PspVelmoraGlintMod", sizeof(velmora::MenuState));
  using ambervale::EngineState;
  using velmora::CoreState;
  // `byte` marks a field read as a single byte; a 32-bit read there would bring its neighbours
  // into the text.
  struct Word {
    const char* name;
    usize address;
    bool byte;
  };
  const u32 core = static_cast<u32>(offsetof(velmora::MenuState, core));
  // The masked restoreSeen and lastResult are not listed: they tell a load from a save even after
  // both threads settle, so the texts would never agree.
  const Word words[] = {
      {"the engine's savePending", engine + offsetof(EngineState, savePending), false},
      {"the engine's alarmState", engine + offsetof(EngineState, alarmState), false},
      {"the engine's requestKind", engine + offsetof(EngineState, requestKind), false},
      {"the engine's staging claim", engine + offsetof(EngineState, staging) + offsetof(ambervale::StagingState, claim),
       false},
      {"the menu's menuRequest", menu + core + offsetof(CoreState, menuRequest), false},
      {"the menu's handOverUnderWay", menu + core + offsetof(CoreState, handOverUnderWay), true},
  };
  for (const Word& w : words) {
    // offsetof turns the sums in the table into usize, so they are narrowed back to a console
    // address here.
    const ConsoleAddress at = static_cast<ConsoleAddress>(w.address);
    const u32 value = w.byte ? console.memory().read8(at) : console.memory().read32(at);
    text += std::string(w.name) + " " + std::to_string(value) + "\n";
  }
  return text;
}

// A plug-in that is not loaded is skipped here, where stateOf would fail, so an address can be
// named at any stage of a boot.
std::string describeAddress(model::Console& console, ConsoleAddress address) {
  for (const char* name : {"Ambervale", "PspVelmoraGlintMod"}) {
    const platform::ModuleRecord* record = console.modules().find(name);
    if (record == nullptr) continue;
    // Both addresses are reduced to physical ones, so the same memory seen through another segment
    // still matches.
    const u32 start = record->textAddress & platform::kPhysicalMask;
    const u32 at = address & platform::kPhysicalMask;
    // The order of the tests matters: for an address below the start, the unsigned difference
    // would wrap to a large number. An address 0x20 past the engine's start gives "Ambervale
    // +0x20".
    if (at >= start && at - start < imageBytes(name)) {
      char text[64];
      std::snprintf(text, sizeof text, "%s +0x%x", name, at - start);
      return text;
    }
  }
  const std::string owner = console.cpu().stackOwnerAt(address);
  const std::string block = console.memory().describe(address);
  return owner.empty() ? block : block + " (the stack of " + owner + ")";
}

}  // namespace moments
