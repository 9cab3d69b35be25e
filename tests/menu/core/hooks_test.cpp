// The controller and display hooks and their placement in the impose driver.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/core/code_patching.h"
#include "menu/core/hooks.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace core_test {
namespace {

using platform::mips::jumpTo;
using namespace platform;  // button names

// Follows the two hooks from choosing a NID to handling a call. The first tests cover the NID
// tables and the search through a module's exports and import stubs; the placement tests then boot
// a given system version and expect the impose driver's stubs to jump to the hooks. The last two
// fixtures call the hooks directly, without placing them, and set up by hand the core state they
// work on. That state ties them together: the display hook flips the overlay flag, and the
// controller hook raises requests only while the flag is set.
TEST(HookNids, ByVersionThenFallback) {
  struct Case {
    s32 version;
    u32 controller;
    u32 display;
  };
  // Differs from every NID in the table, so getting it back proves that the version has no entry
  // of its own.
  constexpr u32 kFallback = 0xAAAA5555;
  // The rows sit on the edges of the version ranges. All of 0x05000000 to 0x05FFFFFF shares one
  // pair, while from 0x0600 on the upper 16 bits decide. 0x0600 and 0x0601 have a controller NID
  // but no display NID, so the display falls back to the setting there.
  const Case cases[] = {
      {0x04FFFFFF, kFallback, kFallback},     {0x05000000, 0x6B247CCE, 0xE4A61BA0},
      {0x05050010, 0x6B247CCE, 0xE4A61BA0},   {0x05FFFFFF, 0x6B247CCE, 0xE4A61BA0},
      {0x06000000, 0x3CA6922B, kFallback},    {0x06010000, 0x3CA6922B, kFallback},
      {0x06020010, 0x3CA6922B, 0xDC68E0EF},   {0x06030000, 0x18654FC0, 0xDF998667},
      {0x0603FFFF, 0x18654FC0, 0xDF998667},   {0x06040000, kFallback, kFallback},
      {0x06060010, 0x2BA616AF, 0x3E17FE8D},   {0x06060110, 0x2BA616AF, 0x3E17FE8D},
      {0x06060000, 0x2BA616AF, 0x3E17FE8D},   {0x0606FFFF, 0x2BA616AF, 0x3E17FE8D},
      {0x06070000, kFallback, kFallback},     {0x06200010, kFallback, kFallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velmora::controllerReadNid(c.version, kFallback), c.controller) << std::hex << c.version;
    EXPECT_EQ(velmora::frameBufferCallNid(c.version, kFallback), c.display) << std::hex << c.version;
  }
}

// When the chosen NID finds no stub the placement goes on with the setting
// and then every other NID the table knows, each once.
TEST(HookNids, CandidatesTheVersionsOwnFirstThenTheSettingThenTheRest) {
  // The setting 0x3A622550 is in no table row, so it adds an entry: the version's own, the setting
  // and the three remaining NIDs make five.
  const velmora::HookNidList controller = velmora::controllerReadCandidates(0x06030910, 0x3A622550);
  const std::vector<u32> wantController = {0x18654FC0, 0x3A622550, 0x6B247CCE, 0x3CA6922B, 0x2BA616AF};
  EXPECT_EQ(std::vector<u32>(controller.nids, controller.nids + controller.count), wantController);
  // The table has no display NID for this version, so the setting leads. It is also the table's
  // NID for the 0x05 versions and must not come again, which leaves four entries rather than five.
  const velmora::HookNidList display = velmora::frameBufferCallCandidates(0x06010000, 0xE4A61BA0);
  const std::vector<u32> wantDisplay = {0xE4A61BA0, 0xDC68E0EF, 0xDF998667, 0x3E17FE8D};
  EXPECT_EQ(std::vector<u32>(display.nids, display.nids + display.count), wantDisplay)
      << "the setting is the version's own on 6.10 and comes once";
}

class Lookup : public CoreTest {
 protected:
  void SetUp() override { boot(); }
};

TEST_F(Lookup, ExportsByLibraryAndFunctionNidOnly) {
  model::ModuleDescription module;
  module.name = "lookup_target";
  model::LibraryExports library;
  library.library = "SomeLibrary";
  library.functions = {{0x11111111, 0x88000100}, {0x22222222, 0x88000200}};
  library.variables = {{0x33333333, 0x88000300}};
  // The vector stores a copy, so the same object can be refilled for the second library.
  module.exports.push_back(library);
  library.library = "OtherLibrary";
  library.functions = {{0x44444444, 0x88000400}};
  // Emptied so that the second library does not inherit the first one's variable.
  library.variables = {};
  module.exports.push_back(library);
  console().modules().create(module);

  EXPECT_EQ(velmora::findExportByNid("lookup_target", "SomeLibrary", 0x22222222), 0x88000200u);
  EXPECT_EQ(velmora::findExportByNid("lookup_target", "OtherLibrary", 0x44444444), 0x88000400u);
  EXPECT_EQ(velmora::findExportByNid("lookup_target", "SomeLibrary", 0x33333333), 0u) << "a variable";
  EXPECT_EQ(velmora::findExportByNid("lookup_target", "SomeLibrary", 0x44444444), 0u) << "another library";
  EXPECT_EQ(velmora::findExportByNid("lookup_target", "NoLibrary", 0x11111111), 0u);
  // A library or function that is not found stays silent; only a missing module is logged, as
  // checked next.
  EXPECT_EQ(console().log().text(), "");

  EXPECT_EQ(velmora::findExportByNid("no_such_module", "SomeLibrary", 0x11111111), 0u);
  EXPECT_EQ(console().log().text(), "Cannot find module no_such_modulen");
}

TEST_F(Lookup, ImportStubsOfTheImposeDriver) {
  // The driver's import NIDs depend on the system version, so the lookup asks for the one that the
  // booted version uses.
  const s32 version = console().config().systemVersion;
  const ConsoleAddress stub =
      velmora::findImportByNid("sceImpose_Driver", "sceCtrl_driver", model::imposeControllerNid(version));
  ASSERT_NE(stub, 0u);
  // The loader filled it with a jump to the controller read and a no-op.
  EXPECT_TRUE(platform::mips::isJump(word(stub)));
  EXPECT_EQ(word(stub + 4), 0u);
  EXPECT_EQ(velmora::findImportByNid("sceImpose_Driver", "sceCtrl_driver", 0x12345678), 0u);
  // The right NID under the wrong library finds nothing: both have to match.
  EXPECT_EQ(velmora::findImportByNid("sceImpose_Driver", "sceDisplay_driver", model::imposeControllerNid(version)), 0u);
  EXPECT_EQ(velmora::findImportByNid("no_such_module", "sceCtrl_driver", 1), 0u);
  EXPECT_EQ(console().log().text(), "") << "only a missing export's module is reported";
}

class Placement : public CoreTest {
 protected:
  // Boots first, because the version decides which NIDs the driver imports, then hooks the display
  // with nid1 and the controller with nid2. Both stand for the user's settings, and the results
  // are kept for the test to check.
  void place(s32 version, u32 nid1, u32 nid2) {
    model::ConsoleConfig config = defaultConfig();
    config.systemVersion = version;
    boot(config);
    displayResult = velmora::hookDisplay(nid1);
    controllerResult = velmora::hookController(nid2);
  }
  ConsoleAddress stub(const char* library, u32 nid) {
    return velmora::findImportByNid("sceImpose_Driver", library, nid);
  }
  s32 displayResult = 0;
  s32 controllerResult = 0;
};

TEST_F(Placement, ByTheVersionTablesWhateverTheSettings) {
  // 0x1 and 0x2 match no stub, so success here can only come from the version table.
  place(0x06060010, 0x1, 0x2);
  EXPECT_EQ(displayResult, 0);
  EXPECT_EQ(controllerResult, 0);
  const ConsoleAddress display = stub("sceDisplay_driver", 0x3E17FE8D);
  const ConsoleAddress controller = stub("sceCtrl_driver", 0x2BA616AF);
  EXPECT_EQ(word(display), jumpTo(codeAddressOf<&velmora::displayHook>()));
  // On MIPS the word after a jump still executes before the jump lands, so it has to be a no-op.
  EXPECT_EQ(word(display + 4), 0u);
  EXPECT_EQ(word(controller), jumpTo(codeAddressOf<&velmora::controllerHook>()));
  EXPECT_EQ(word(controller + 4), 0u);
  // The display hook passes each call on through this address, so the placement must have filled
  // it in.
  EXPECT_NE(core().realDisplayFunction, 0u);
}

TEST_F(Placement, DisplayNidFromTheSettingOn610) {
  // The model's 6.10 driver imports the frame-buffer call under 0x3E17FE8D.
  place(0x06010000, 0x3E17FE8D, 0x0);
  EXPECT_EQ(displayResult, 0);
  EXPECT_EQ(controllerResult, 0) << "6.10's controller NID comes from the table";
}

TEST_F(Placement, WrongSettingMendedByTheOtherKnownNids) {
  // The table has no display NID for this version and 0xDEADBEEF finds no stub, so the placement
  // has to work through the other known NIDs until it reaches the one the driver imports.
  place(0x06010000, 0xDEADBEEF, 0x0);
  EXPECT_EQ(displayResult, 0);
  const ConsoleAddress display = stub("sceDisplay_driver", model::imposeDisplayNid(0x06010000));
  EXPECT_EQ(word(display), jumpTo(codeAddressOf<&velmora::displayHook>()));
  EXPECT_NE(core().realDisplayFunction, 0u);
}

// The controller hook as the impose driver's reads reach it.
class ControllerHook : public CoreTest {
 protected:
  void SetUp() override {
    boot();
    // The hook compares the buttons with combinations from the settings, so these are loaded
    // before the first read.
    velmora::loadMenuSettings(kSettingsPath);
    // Starts at 0 and holds at most 1, so a count of 1 means that a request has been signalled and
    // not yet taken.
    core().sema = console().scheduler().createSemaphore("sema", 0, 0, 1);
    // This and the overlay flag must both be set for a request to be raised; tests below clear
    // each in turn.
    core().servingRequests = 1;
    core().overlayFlag = 1;
    // Room for two records, the number that read() asks for.
    records = console().memory().reserve(2 * sizeof(CtrlData), 16, "test records");
  }
  // One read with `buttons` held: the hook's result and the buttons it left.
  u32 read(u32 buttons) {
    console().controller().setButtons(buttons);
    const int result = velmora::controllerHook(toPointer<CtrlData>(records), 2);
    EXPECT_EQ(result, 2);
    return toPointer<CtrlData>(records)->buttons;
  }
  // The dereference relies on the semaphore that SetUp created still existing.
  s32 semaphoreCount() { return *console().scheduler().semaphoreCount(core().sema); }
  ConsoleAddress records = 0;
};

TEST_F(ControllerHook, CombinationsRaiseRequests) {
  struct Case {
    u32 buttons;
    s32 request;
    char slot;
    s32 global;
  };
  constexpr u32 kOther = kButtonHold | kButtonVolUp;  // never hidden
  // Both triggers ask for 1; the right trigger with a slot button gives 2 and the left one gives
  // 3. Select adds the global mark, as in right trigger, Select and Cross: request 2, slot 'x',
  // global 1. With two slot buttons held one wins, Left over Up and Square over Triangle. A
  // trigger alone, or a slot button without a trigger, raises nothing.
  const Case cases[] = {
      {kButtonLTrigger | kButtonRTrigger, 1, 0, 0},
      {kButtonRTrigger | kButtonSelect | kButtonCross, 2, 'x', 1},
      {kButtonRTrigger | kButtonLeft | kButtonUp, 2, 'l', 0},
      {kButtonRTrigger | kButtonStart, 2, 's', 0},
      {kButtonLTrigger | kButtonSelect | kButtonCircle, 3, 'c', 1},
      {kButtonLTrigger | kButtonSquare | kButtonTriangle, 3, 'q', 0},
      {kButtonSelect | kButtonStart, 4, 0, 0},
      {kButtonVolUp | kButtonVolDown, 5, 0, 0},
      {kButtonRTrigger, 0, 0, 0},
      {kButtonLTrigger | kButtonHome, 0, 0, 0},
      {kButtonCross | kButtonSelect, 0, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons 0x" << std::hex << c.buttons);
    // A request left over from the row before would hide this read's buttons and keep a new
    // request from being raised.
    core().menuRequest = 0;
    core().requestSlot = 0;
    core().requestGlobal = 0;
    const s32 signalsBefore = semaphoreCount();
    const u32 seen = read(c.buttons | kOther);
    EXPECT_EQ(core().menuRequest, c.request);
    if (c.request == 0) {
      EXPECT_EQ(seen, c.buttons | kOther) << "nothing hidden without a request";
      EXPECT_EQ(semaphoreCount(), signalsBefore);
    } else {
      // The mask clears bits 0, 3 to 9 and 12 to 16. With both triggers held, bits 8 and 9 vanish,
      // while Hold and Volume Up from kOther stay visible.
      EXPECT_EQ(seen, (c.buttons | kOther) & 0xFFFE0C06u);
      EXPECT_EQ(semaphoreCount(), 1);
    }
    if (c.request == 2 || c.request == 3) {
      EXPECT_EQ(core().requestSlot, c.slot);
      EXPECT_EQ(core().requestGlobal, c.global);
    }
    // Take the signal, as the command thread would.
    if (semaphoreCount() == 1) console().scheduler().waitSemaphore(core().sema, 1, nullptr);
  }
}

TEST_F(ControllerHook, PendingRequestHidesEveryReadAndSignalsOnce) {
  read(kButtonLTrigger | kButtonRTrigger);
  ASSERT_EQ(core().menuRequest, 1);
  // Right trigger and Up would ask for 2 by themselves, but the pending request stays at 1 and
  // hides them; only 0x20000 is outside the hidden bits.
  EXPECT_EQ(read(kButtonRTrigger | kButtonUp | 0x20000), 0x20000u);
  EXPECT_EQ(read(kButtonCross), 0u);
  EXPECT_EQ(core().menuRequest, 1) << "no second request";
  EXPECT_EQ(semaphoreCount(), 1);
}

// A cleared overlay flag outranks everything else: no request is raised, and even one already
// pending hides no buttons.
TEST_F(ControllerHook, OverlayClearedPassesEverythingThrough) {
  core().overlayFlag = 0;
  EXPECT_EQ(read(kButtonLTrigger | kButtonRTrigger), kButtonLTrigger | kButtonRTrigger);
  EXPECT_EQ(core().menuRequest, 0);
  core().menuRequest = 2;  // pending
  EXPECT_EQ(read(kButtonCross | kButtonUp), kButtonCross | kButtonUp);
  EXPECT_EQ(semaphoreCount(), 0);
}

// A pending request hides the buttons on every read, so one raised with no thread to serve it
// would leave the game without input.
TEST_F(ControllerHook, NoServingThreadNoRequest) {
  core().servingRequests = 0;
  EXPECT_EQ(read(kButtonLTrigger | kButtonRTrigger), kButtonLTrigger | kButtonRTrigger);
  EXPECT_EQ(read(kButtonRTrigger | kButtonUp), kButtonRTrigger | kButtonUp);
  EXPECT_EQ(core().menuRequest, 0);
  EXPECT_EQ(semaphoreCount(), 0);
}

// (buttons & 0) == 0 holds for every read, so a combination of 0 has to mean "switched off"
// instead of "always pressed".
TEST_F(ControllerHook, EmptyCombinationsOpenNothing) {
  velmora::menuSettings().startKey = 0;
  velmora::menuSettings().resetKey = 0;
  EXPECT_EQ(read(kButtonCross), kButtonCross);
  EXPECT_EQ(core().menuRequest, 0);
}

class DisplayHook : public CoreTest {
 protected:
  void SetUp() override {
    boot();
    // Nothing is placed in this fixture, so the address that the placement would have saved is set
    // to the model's own function.
    core().realDisplayFunction = codeAddressOf<&model::displaySetFrameBuffer>();
  }
  int call(ConsoleAddress top, s32 width = 512, s32 format = 3) {
    // 0x77 is a marker with no other role, looked up afterwards to prove that the first argument
    // arrives unchanged.
    return velmora::displayHook(0x77, top, width, format, 1, 0, 0, 0);
  }
};

TEST_F(DisplayHook, FlipsRecordsAndPassesEverythingOn) {
  constexpr ConsoleAddress kFrame = 0x04000000;
  EXPECT_EQ(call(kFrame, 512, 1), 0);
  // Each call flips the flag: the first takes it from 0 to 1, the second back to 0.
  EXPECT_EQ(core().overlayFlag, 1);
  const velmora::DrawTarget& frame = core().overlayFrame;
  // The visible size stays 480 by 272 whatever width is passed; that argument ends up in
  // bufferWidth, as 512 here and 768 in the second call.
  EXPECT_EQ(frame.width, 480);
  EXPECT_EQ(frame.height, 272);
  EXPECT_EQ(frame.bufferWidth, 512);
  EXPECT_EQ(frame.pixelFormat, 1);
  EXPECT_EQ(frame.topAddr, kFrame);
  EXPECT_EQ(console().display().frameBuffer().topAddress, kFrame);
  EXPECT_EQ(console().display().frameBuffer().pixelFormat, 1);
  EXPECT_EQ(console().display().lastFirstArgument(), 0x77u);
  EXPECT_EQ(console().display().lastSync(), 1);

  call(kFrame + 0x100000, 768, 3);
  EXPECT_EQ(core().overlayFlag, 0) << "two calls: back where it was";
  EXPECT_EQ(core().overlayFrame.topAddr, kFrame + 0x100000u);
  EXPECT_EQ(core().overlayFrame.bufferWidth, 768);
}

}  // namespace
}  // namespace core_test
