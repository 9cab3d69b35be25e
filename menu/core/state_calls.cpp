#include "menu/core/state_calls.h"

#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/state_outcome.h"
#include "menu/config/menu_settings.h"
#include "menu/core/command_threads.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/core/refusal_lines.h"
#include "menu/shots/screenshot.h"
#include "menu/ui/drawing.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/refused_states.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/text_boxes.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "stick/slot_generations.h"

namespace velmora {
namespace {

// How long a warning stays on screen, the game held meanwhile: long enough
// to be read.
constexpr SceUInt kWarningMicroseconds = 1000000;
// How often the outcome of a request is asked for, and for how long at most:
// a save of a full image to a slow stick takes well under a minute.
constexpr SceUInt kOutcomePollMicroseconds = 100000;
constexpr u32 kOutcomePollLimit = 600;
// sceDisplayGetFrameBuf: the buffer being shown now.
constexpr s32 kShownNow = 1;
constexpr s32 kScreenWidth = 480;
constexpr s32 kScreenHeight = 272;
// How often the threads look for the game's library module.
constexpr SceUInt kGameStartPollMicroseconds = 1000;
constexpr char kGameLibraryModule[] = "sceKernelLibrary";

// Kept for the lines of the request's warning.
u32 slotArgument(s8 slotLetter, s32 global) {
  menuState().core.handedSlot = slotLetter;
  menuState().core.handedGlobal = global;
  return static_cast<u8>(slotLetter);
}

// The engine answers how a request ended; it then also takes the picture
// of a save as .bmn and gives it the slot's name only with the state
// (stick/slot_recovery.h). A module that cannot answer gets the picture
// under the slot's name at once.
bool engineReportsOutcomes() { return menuState().core.binding.lastResult != 0; }

// The path the screenshot of a save of this slot is written to.
bool shotPathFor(s32 global, s8 slotLetter, char* path) {
  if (buildSlotPath(global, path, static_cast<char>(slotLetter)) < 0) return false;
  if (!engineReportsOutcomes()) return toScreenshotPath(path) == 0;
  char statePath[kMenuPathBytes];
  for (u32 i = 0; i < kMenuPathBytes; ++i) statePath[i] = path[i];
  return ambervale::slotfiles::slotFilePath(statePath, ambervale::slotfiles::SlotFile::kNewPicture, path);
}

// What awaitOutcome gives when the engine has not answered within the limit.
// Not an engine outcome: the engine never reports it.
constexpr s32 kOutcomeNotConfirmed = 2;
static_assert(ambervale::outcomeIsFinal(kOutcomeNotConfirmed) && kOutcomeNotConfirmed != ambervale::kOutcomeDone);

// The final outcome of the request just handed over: asked for until the
// engine has one. A module without the query cannot tell (nothing is shown);
// past the limit the engine has not said, and that is what the player is told.
s32 awaitOutcome(s32 immediate) {
  if (immediate < 0) return immediate;
  const CodeAddress query = menuState().core.binding.lastResult;
  if (query == 0) return ambervale::kOutcomeDone;
  for (u32 polls = 0; polls < kOutcomePollLimit; ++polls) {
    const s32 outcome = static_cast<s32>(platform::callCode(query));
    if (ambervale::outcomeIsFinal(outcome)) return outcome;
    sceKernelDelayThread(kOutcomePollMicroseconds);
  }
  return kOutcomeNotConfirmed;
}

// One warning on the frame the display shows, for as long as it takes to read.
void holdWarning(const char* text) {
  const s32 length = showWarning(0, 0, text);
  holdNoticeOnScreen();
  sceKernelDelayThread(kWarningMicroseconds);
  eraseNotice(0, 0, length);
}

// The game is held with the warning on the frame it shows, then goes on. A
// refusal for the upper memory's sake or of a state made elsewhere follows it
// with its two lines, one after the other in the same place: what is in the
// way, and what to change.
void warnOfRefusal(const char* text) {
  const CoreState& core = menuState().core;
  const s32 outcome =
      core.binding.lastResult != 0 ? static_cast<s32>(platform::callCode(core.binding.lastResult)) : 0;
  RefusalLines lines;
  const bool explained = refusalLines(outcome, core.handedGlobal, core.handedSlot, &lines);
  freezeGame();
  targetTheShownFrame();
  holdWarning(text);
  if (explained) {
    holdWarning(lines.cause);
    holdWarning(lines.change);
  } else if (outcome == ambervale::kOutcomeBusy) {
    holdWarning(kEngineBusy);
  }
  thawGame();
}

// The engine's own word on the last request; pending when it has none.
s32 reportedOutcome() {
  const CodeAddress query = menuState().core.binding.lastResult;
  return query != 0 ? static_cast<s32>(platform::callCode(query)) : ambervale::kOutcomePending;
}

// A request that went through is said for one displayed frame, the game held
// meanwhile so that the frame shown is the one the notice is on.
void noteOnScreen(const char* text) {
  freezeGame();
  targetTheShownFrame();
  const s32 length = showNotice(0, 0, text);
  holdNoticeOnScreen();
  eraseNotice(0, 0, length);
  thawGame();
}

static_assert(kOutcomeNotConfirmed != ambervale::kOutcomeLoaded);

// Only what the engine reports as done is said done. After a load the
// restored memory is back in the save its image was taken in, and the
// engine's answer tells the two apart. A quiet save (the moment kept before
// a load) is not said when it went through. The engine's word, or what the
// menu knows instead.
s32 tellOutcome(s32 outcome, const char* refusal, bool quiet) {
  if (outcome == kOutcomeNotConfirmed) {
    freezeGame();
    targetTheShownFrame();
    holdWarning(kStateNotConfirmed);
    thawGame();
    return outcome;
  }
  if (outcome < 0) {
    warnOfRefusal(refusal);
    return outcome;
  }
  const s32 reported = reportedOutcome();
  if (reported == ambervale::kOutcomeLoaded) {
    noteOnScreen(kStateLoaded);
  } else if (reported == ambervale::kOutcomeDone && refusal == kStateNotSaved && !quiet) {
    noteOnScreen(kStateSaved);
  }
  return reported;
}

// The slot of the game's own set that keeps the moment before a load.
constexpr s8 kBeforeLoadSlot = ambervale::slotfiles::kBeforeLoadLetter;

// With UndoLoad, a load (but one of that moment itself) is preceded by a
// save of the moment before it; only an engine that reports its outcomes
// can say whether that save went through.
bool keepsMomentBefore(u8 load, s8 slotLetter) {
  return load != 0 && menuSettings().undoLoad != 0 && slotLetter != kBeforeLoadSlot && engineReportsOutcomes();
}

// A save and a load wait for their outcome in this one frame. A load brings
// back the memory of the moment its state was saved, the saving thread's
// stack with it; the kernel's thread records are in that memory too, so the
// thread goes on from the registers it had at the save (on the console and
// on its model alike), wherever the load itself waited.
[[gnu::noinline]] s32 handOver(u8 load, s8 slotLetter, s32 global, bool quiet) {
  CoreState& core = menuState().core;
  core.handedLoad = load;
  core.handOverUnderWay = 1;
  const CodeAddress entry = load != 0 ? core.binding.loadState : core.binding.saveState;
  const s32 result = static_cast<s32>(platform::callCode(entry, slotArgument(slotLetter, global), global));
  if (load == 0 && result < 0 && engineReportsOutcomes()) {
    // Refused at once: the engine never saw the picture taken for it.
    char path[kMenuPathBytes];
    if (shotPathFor(global, slotLetter, path)) sceIoRemove(path);
  }
  const s32 outcome = awaitOutcome(result);
  core.handOverUnderWay = 0;
  if (load != 0 && outcome == ambervale::kOutcomeDamagedStateFile) rememberRefusedState(global, slotLetter);
  return tellOutcome(outcome, load != 0 ? kStateNotLoaded : kStateNotSaved, quiet);
}

// Every request reaches handOver from this one frame, the moment kept before
// a load too. With UndoLoad the load goes on only once that moment is on the
// stick: one that could not be kept is said ("STATE NOT SAVED!") and the
// load is not made. After the load of that moment the restored memory is
// back in this save's wait, which then hears of the load and goes no further.
[[gnu::noinline]] void handOverRequest(u8 load, s8 slotLetter, s32 global) {
  if (keepsMomentBefore(load, slotLetter) && handOver(0, kBeforeLoadSlot, 0, true) != ambervale::kOutcomeDone) {
    return;
  }
  handOver(load, slotLetter, global, false);
}

}  // namespace

bool engineBound() {
  const EngineBinding& binding = menuState().core.binding;
  return binding.saveState != 0 && binding.loadState != 0;
}

void takeSlotScreenshot(s32 global, s8 slotLetter) {
  char path[kMenuPathBytes];
  if (!shotPathFor(global, slotLetter, path)) return;
  // An exchange or a save of the slot cut short is finished before the new
  // picture takes the .bmn name, which an earlier save may still be using.
  char statePath[kMenuPathBytes];
  if (engineReportsOutcomes() && !engineRequestUnderWay() && buildSlotPath(global, statePath, static_cast<char>(slotLetter)) == 0) {
    ambervale::slotfiles::recoverSlotAndExchange(statePath, false);
  }
  captureScreenshot(path);
}

void handOverSave(s8 slotLetter, s32 global) { handOverRequest(0, slotLetter, global); }

void handOverLoad(s8 slotLetter, s32 global) { handOverRequest(1, slotLetter, global); }

void takeBeforeLoadScreenshot(s8 slotLetter) {
  if (keepsMomentBefore(1, slotLetter)) takeSlotScreenshot(0, kBeforeLoadSlot);
}

void tellOfRequestWhileBusy() {
  CoreState& core = menuState().core;
  const s32 refused = core.refusedWhileBusy;
  core.refusedWhileBusy = kRequestNone;
  if (refused == kRequestNone) return;
  freezeGame();
  targetTheShownFrame();
  holdWarning(refused == kRequestQuickLoad ? kStateNotLoaded : kStateNotSaved);
  holdWarning(core.handedLoad != 0 ? kLoadUnderWay : kSaveUnderWay);
  thawGame();
  // A press while this was shown asked for nothing new.
  core.refusedWhileBusy = kRequestNone;
}

void targetTheShownFrame() {
  void* top = nullptr;
  s32 bufferWidth = 0;
  s32 pixelFormat = 0;
  if (sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, kShownNow) < 0 || top == nullptr) return;
  menuState().ui.drawTarget = {kScreenWidth, kScreenHeight, bufferWidth, pixelFormat,
                               platform::pointerToAddress(top)};
}

// The warning stays while the game is held, so that it is on screen for the
// whole pause rather than only while the freeze waits for the memory card.
void flashWarning(const char* text) {
  const s32 length = showWarning(0, 0, text);
  freezeGame();
  holdNoticeOnScreen();
  sceKernelDelayThread(kWarningMicroseconds);
  eraseNotice(0, 0, length);
  thawGame();
}

void waitForGameStart() {
  while (sceKernelFindModuleByName(kGameLibraryModule) == nullptr) {
    sceKernelDelayThread(kGameStartPollMicroseconds);
  }
}

}  // namespace velmora
