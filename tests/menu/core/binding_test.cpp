// Binding a state module: the engine loaded by the menu, the outside sleep
// plug-ins, and what the start-module handler does when they start later.
#include <algorithm>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/engine.h"
#include "engine/host/engine_module.h"
#include "menu/core/code_patching.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/sleep_plugins.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace core_test {
namespace {

using platform::codeAddressOf;
using platform::mips::jumpTo;

// Start of the two words, a jump and its delay slot, that are rewritten in sleep_patch's text when
// it has no controller export. The tests expect them patched in one case and still 0 in the
// others.
constexpr u32 kControllerHookJumpOffset = 0x9A0;

class Binding : public CoreTest {
 protected:
  CodeAddress hookJump() { return jumpTo(codeAddressOf<&velmora::controllerHook>()); }
  ConsoleAddress textOf(const char* module) { return console().modules().find(module)->textAddress; }
  CodeAddress exportOf(const char* module, u32 nid) {
    return console().modules().findExport(module, "PspLsLibrary", nid);
  }
  // Announces a module's start to the handlers, as the kernel does, from a
  // thread of its own.
  void announce(SceUID module) {
    // Waits until the handlers have returned, so the expectations after an announcement see their
    // finished work.
    inThread([&] { console().modules().announceStart(module); });
  }
  // What the impose driver's controller reads left in its record, one read
  // per frame for `frames` frames, with `buttons` held.
  std::vector<u32> imposeReads(u32 buttons, int frames = 6) {
    console().controller().setButtons(buttons);
    std::vector<u32> seen;
    for (int i = 0; i < frames; ++i) {
      console().runFor(16'683);
      // The buttons are the second word of a controller record, after the time stamp; a 0 here
      // means the driver saw nothing pressed.
      seen.push_back(console().memory().read32(model::imposeControllerRecord() + 4));
    }
    return seen;
  }
};

TEST_F(Binding, TheEngineTheMenuLoadsIsBoundAndItsHookRedirected) {
  boot();
  ASSERT_EQ(startMenu(), 0);
  // startMenu returns once the loader thread is done; the engine that the menu loads gets another
  // 50 ms before its exports are looked up.
  console().runFor(50'000);
  ASSERT_NE(console().modules().find("Ambervale"), nullptr);
  EXPECT_EQ(core().binding.saveState, exportOf("Ambervale", 0xC118AA99));
  EXPECT_EQ(core().binding.loadState, exportOf("Ambervale", 0xE34921F7));
  const CodeAddress peek = exportOf("Ambervale", 0x743B4BE7);
  EXPECT_EQ(word(peek), hookJump());
  // MIPS executes the instruction after a jump before it reaches the target, so the second word
  // has to be a nop, which is encoded as 0.
  EXPECT_EQ(word(peek + 4), 0u);
  EXPECT_EQ(core().servingRequests, 0) << "not before the game starts";
  startGame();
  EXPECT_EQ(core().servingRequests, 1);
  // The impose driver's reads arrive at the menu's hook through the engine's:
  // the menu request hides the buttons.
  const u32 menuButtons = platform::kButtonLTrigger | platform::kButtonRTrigger;
  const std::vector<u32> seen = imposeReads(menuButtons);
  // One zero among the six reads is enough: reads made before the menu takes up the request may
  // still carry the buttons.
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0u), seen.end());
}

TEST_F(Binding, AnEngineLoadedBeforeTheMenuIsBoundAtStart) {
  boot();
  // The appended line overrides the default state plug-in, so the menu gets no engine from its
  // settings and can bind only what was created before it.
  writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  console().modules().create(ambervale::host::engineModule());
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(core().binding.saveState, exportOf("Ambervale", 0xC118AA99));
  EXPECT_EQ(word(exportOf("Ambervale", 0x743B4BE7)), hookJump());
}

// Both modules offer the same three exports. The later binding replaces the earlier one, so the
// module created second supplies save, load and the hooked controller function.
TEST_F(Binding, SleepPatchBoundAfterTheEngineWins) {
  boot();
  writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  console().modules().create(ambervale::host::engineModule());
  console().modules().create(model::sleepPatchModule(true));
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(core().binding.saveState, exportOf("sleep_patch", 0xC118AA99));
  EXPECT_EQ(core().binding.loadState, exportOf("sleep_patch", 0xE34921F7));
  EXPECT_EQ(word(exportOf("sleep_patch", 0x743B4BE7)), hookJump());
  // The controller export was there to be hooked, so the text offset used without it stays
  // untouched.
  EXPECT_EQ(word(textOf("sleep_patch") + kControllerHookJumpOffset), 0u);
}

// The false leaves out export 0x743B4BE7, so the hook's jump goes to a fixed offset in the text,
// while the save address still comes from the export table.
TEST_F(Binding, SleepPatchWithoutItsControllerExportIsPatchedInItsText) {
  boot();
  writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  console().modules().create(model::sleepPatchModule(false));
  ASSERT_EQ(startMenu(), 0);
  const ConsoleAddress text = textOf("sleep_patch");
  EXPECT_EQ(word(text + kControllerHookJumpOffset), hookJump());
  EXPECT_EQ(word(text + kControllerHookJumpOffset + 4), 0u);
  EXPECT_EQ(core().binding.saveState, exportOf("sleep_patch", 0xC118AA99));
}

TEST_F(Binding, AnUnboundMenuEndsItsThreadAndRaisesNothing) {
  boot();
  writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  // The engine runs already (its hook is where the impose driver's reads go);
  // "sleep_patch", bound after it, has no library at all.
  console().modules().startPlugin("ms0:/seplugins/ambervale_umdid.prx", kStateDir);
  console().runFor(50'000);
  // With the second false there are no exports to find. The empty result replaces the engine's
  // save and load addresses, but the hook already placed in the engine stays: the menu sees the
  // buttons and cannot serve them.
  console().modules().create(model::sleepPatchModule(false, false));
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(word(exportOf("Ambervale", 0x743B4BE7)), hookJump()) << "the reads reach the menu";
  EXPECT_EQ(core().binding.saveState, 0u) << "sleep_patch's empty binding stands";
  EXPECT_EQ(core().binding.loadState, 0u);
  startGame();
  // The thread is looked for only after the game has started and run a little, by which time it
  // has found no binding and ended.
  EXPECT_FALSE(console().scheduler().thread(threadNamed("StatesThread")).has_value()) << "ended";
  const u32 menuButtons = platform::kButtonLTrigger | platform::kButtonRTrigger | platform::kButtonCross;
  // Every read has to keep all three buttons; a single hidden one would mean that the hook had
  // taken up a request.
  for (u32 seen : imposeReads(menuButtons)) {
    EXPECT_EQ(seen, menuButtons) << "nothing hidden for a request nobody serves";
  }
  EXPECT_EQ(core().menuRequest, 0);
}

TEST_F(Binding, AStateModuleStartingAfterACompleteBindingChangesNothing) {
  boot();
  ASSERT_EQ(startMenu(), 0);
  console().runFor(50'000);
  const velmora::EngineBinding before = core().binding;
  // Without this check an empty binding would pass the comparisons below as 0 against 0.
  ASSERT_NE(before.saveState, 0u);
  // This is the variant whose text is patched when it is bound at start, so a 0 at 0x9A0
  // afterwards shows that the handler left it alone.
  const SceUID patch = console().modules().create(model::sleepPatchModule(false));
  announce(patch);
  EXPECT_EQ(core().binding.saveState, before.saveState);
  EXPECT_EQ(core().binding.loadState, before.loadState);
  EXPECT_EQ(word(textOf("sleep_patch") + kControllerHookJumpOffset), 0u);
}

// What adaptSleepModeTest writes, at its offsets in the plug-in's text.
struct PatchedWord {
  u32 offset;
  // When true, only the low 16 bits of the instruction are compared, which hold its immediate on
  // this little-endian machine.
  bool half;
  u32 value;
};

class SleepModeTest : public Binding {
 protected:
  void expectAdapted() {
    const ConsoleAddress t = textOf("pspSleepMode_test");
    const u32 entry = velmora::locatePowerEntry();
    // The four halfwords taken from the entry depend on this value: 0x28 gives 0x30 at 0x720, 0x28
    // at 0x728 and 0x72C, and 0x2C at 0x738.
    ASSERT_EQ(entry, 0x28u) << "the model's power function";
    // Encodes a MIPS jal: the opcode plus the target's word index in 26 bits. For 0x88004000 the
    // shift gives 0x22001000, the mask 0x02001000 and the result 0x0E001000. The lost top four
    // bits come from the caller's own address.
    const auto call = [](CodeAddress target) { return 0x0C000000u | ((target >> 2) & 0x03FFFFFFu); };
    // The zeros at 0x198 and 0x5A0 are the delay slots of the jumps just before them; the one at
    // 0x5EC stands alone.
    const PatchedWord words[] = {
        {0xC30, false, call(codeAddressOf<&velmora::pathThunk1>())},
        {0xCE8, false, call(codeAddressOf<&velmora::pathThunk2>())},
        {0x194, false, jumpTo(codeAddressOf<&velmora::sleepTestSlotPath>())},
        {0x198, false, 0},
        {0x59C, false, hookJump()},
        {0x5A0, false, 0},
        {0x5EC, false, 0},
        {0x720, true, entry + 8},
        {0x728, true, entry},
        {0x72C, true, entry},
        {0x738, true, entry + 4},
        {0x22C, false, 0x3443C000},
        {0x2A0, false, 0x3443C000},
        {0xC2C, true, 0x0180},
        {0x1634, true, 0x00D4},
        {0x2B1C, true, 0x00D4},
    };
    for (const PatchedWord& w : words) {
      EXPECT_EQ(w.half ? half(t + w.offset) : word(t + w.offset), w.value) << std::hex << w.offset;
    }
    // Save and load are bound to fixed offsets in the text here, not to exported addresses.
    EXPECT_EQ(core().binding.saveState, t + 0x37C);
    EXPECT_EQ(core().binding.loadState, t + 0x1C4);
    // The impose driver's controller read goes to the menu's hook directly.
    const ConsoleAddress stub = velmora::findImportByNid(
        "sceImpose_Driver", "sceCtrl_driver", model::imposeControllerNid(console().config().systemVersion));
    EXPECT_EQ(word(stub), hookJump());
  }
  // The boot has to come first: it replaces the console, and the settings are written to the new
  // one's memory stick.
  void bootOn(s32 version) {
    model::ConsoleConfig config = defaultConfig();
    config.systemVersion = version;
    boot(config);
    writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  }
};

TEST_F(SleepModeTest, AdaptedAtStartOnAnotherSystemWarns) {
  bootOn(0x06060010);
  console().modules().create(model::sleepModeTestModule());
  ASSERT_EQ(startMenu(), 0);
  expectAdapted();
  // Only bit 0 is checked, so other bits of the warning may be set.
  EXPECT_EQ(core().firmwareWarning & 1, 1);
}

TEST_F(SleepModeTest, AdaptedAtStartOnItsOwnSystemDoesNotWarn) {
  bootOn(0x05000010);
  console().modules().create(model::sleepModeTestModule());
  ASSERT_EQ(startMenu(), 0);
  expectAdapted();
  EXPECT_EQ(core().firmwareWarning, 0);
}

// Nothing can be bound when the menu starts, so the handler does the whole adaptation. The system
// version is that of the warning test; only the later start makes the difference.
TEST_F(SleepModeTest, AdaptedWhenItStartsLaterWithoutWarning) {
  bootOn(0x06060010);
  ASSERT_EQ(startMenu(), 0);
  const SceUID module = console().modules().create(model::sleepModeTestModule());
  announce(module);
  expectAdapted();
  EXPECT_EQ(core().firmwareWarning, 0);
}

// Adaptation is all or nothing: when the power entry is not found (0), no word is written, nothing
// is bound and no warning is raised.
TEST_F(SleepModeTest, UntouchedWithoutThePowerFunction) {
  model::ConsoleConfig config = defaultConfig();
  config.powerServiceCode = model::ConsoleConfig::PowerServiceCode::kMarkerWithoutEntry;
  boot(config);
  writeSettings(settingsWith("StatePlugin = \"missing.prx\""));
  console().modules().create(model::sleepModeTestModule());
  ASSERT_EQ(startMenu(), 0);
  EXPECT_EQ(velmora::locatePowerEntry(), 0u);
  const ConsoleAddress t = textOf("pspSleepMode_test");
  for (u32 offset = 0; offset < model::kSleepModeTestTextSize; offset += 4) {
    ASSERT_EQ(word(t + offset), 0u) << std::hex << offset;
  }
  EXPECT_EQ(core().binding.saveState, 0u);
  EXPECT_EQ(core().firmwareWarning, 0);
}

struct RoutineCall {
  u32 arguments[4] = {};
  u32 calls = 0;
};
// Global because pluginRoutine is reached through a raw jump and gets no context besides its four
// arguments.
RoutineCall routineCall;
u32 pluginRoutine(u32 a0, u32 a1, u32 a2, u32 a3) {
  routineCall.arguments[0] = a0;
  routineCall.arguments[1] = a1;
  routineCall.arguments[2] = a2;
  routineCall.arguments[3] = a3;
  ++routineCall.calls;
  // A recognizable result, to show that the thunks hand it back to their caller.
  return 0x55;
}

TEST_F(SleepModeTest, ItsRoutinesWorkOnTheMenusPathBuffer) {
  bootOn(0x06060010);
  console().modules().create(model::sleepModeTestModule());
  ASSERT_EQ(startMenu(), 0);
  const ConsoleAddress t = textOf("pspSleepMode_test");
  const ConsoleAddress buffer = platform::pointerToAddress(core().sleepTestPath);
  // Puts a jump to the recorder, with its nop, over both plug-in routines, so that a thunk's call
  // ends up in pluginRoutine.
  for (u32 routine : {0x124u, 0x30Cu}) {
    console().memory().write32(t + routine, jumpTo(codeAddressOf<&pluginRoutine>()));
    console().memory().write32(t + routine + 4, 0);
  }
  for (CodeAddress thunk : {codeAddressOf<&velmora::pathThunk1>(), codeAddressOf<&velmora::pathThunk2>()}) {
    // Cleared for each thunk, so that a count of 1 belongs to this call alone.
    routineCall = {};
    // The thunk replaces the first argument, 0x1111, with the address of the menu's path buffer
    // and passes 2, 3 and 4 on unchanged.
    EXPECT_EQ(platform::callCode(thunk, 0x1111u, 2u, 3u, 4u), 0x55u);
    EXPECT_EQ(routineCall.calls, 1u);
    EXPECT_EQ(routineCall.arguments[0], buffer);
    EXPECT_EQ(routineCall.arguments[1], 2u);
    EXPECT_EQ(routineCall.arguments[2], 3u);
    EXPECT_EQ(routineCall.arguments[3], 4u);
  }
  // This byte of the plug-in supplies the slot letter: 'c' becomes the "_c" of both file names
  // below.
  console().memory().write8(t + 0x2F58, 'c');
  platform::callCode(t + 0x194, 1u);  // through the jump written there
  EXPECT_EQ(std::string(core().sleepTestPath), std::string(kStateDir) + "/globalstate_c.bin");
  // The argument picks the set: 1 gave the global name, 0 gives the game's own.
  platform::callCode(t + 0x194, 0u);
  EXPECT_EQ(std::string(core().sleepTestPath), std::string(kStateDir) + "/ABCD12345_c.bin");
}

}  // namespace
}  // namespace core_test
