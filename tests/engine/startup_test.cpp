// The engine's start-up: its refusals, the hook sites it needs, and what it
// installs when it stays.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/state_outcome.h"
#include "engine/hook_sites.h"
#include "engine_fixture.h"
#include "model/cpu/caches.h"
#include "model/kernel/console_modules.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace engine_test {
namespace {

struct RefusalCase {
  const char* what;
  s32 model;
  s32 version;
  s32 applicationType;
  int expected;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class StartUp : public EngineScenario, public ::testing::WithParamInterface<RefusalCase> {};

// module_start declines (1) on the first model, before 5.00 and outside a game,
// and creates nothing then.
TEST_P(StartUp, RefusesTheWrongConsole) {
  const RefusalCase& c = GetParam();
  model::ConsoleConfig config = defaultConfig();
  config.modelNumber = c.model;
  config.systemVersion = c.version;
  config.applicationType = c.applicationType;
  console_ = std::make_unique<model::Console>(config);
  EXPECT_EQ(ambervale::module_start(0, nullptr), c.expected) << c.what;
  const bool created = console().scheduler().findThread("setup_thread") != model::error::kUnknownThread;
  EXPECT_EQ(created, c.expected == 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, StartUp,
    ::testing::Values(RefusalCase{"model 0", 0, 0x06060010, 0x200, 1},
                      RefusalCase{"system 4.xx", 1, 0x04FFFFFF, 0x200, 1},
                      RefusalCase{"not a game", 1, 0x06060010, 0x100, 1},
                      RefusalCase{"oldest accepted", 2, 0x05000000, 0x200, 0}));

using Installed = EngineScenario;

// Started as a plug-in, the engine takes over the impose driver's controller
// read and keeps the hook site's words; the power service is left as it is.
TEST_F(Installed, RedirectsTheControllerReadAndLeavesThePowerServiceAlone) {
  boot();
  const auto& state = ambervale::engineState();
  ASSERT_EQ(state.hooksInstalled, 1u);
  EXPECT_EQ(console().memory().read32(state.controllerStub),
            platform::mips::jumpTo(platform::codeAddressOf<&ambervale::pspLsPeekButtons>()));
  EXPECT_EQ(state.powerHookSite, console().power().hookableFunction());
  EXPECT_EQ(console().memory().read32(state.powerHookSite), platform::mips::kLowerStackBy16);
  EXPECT_EQ(state.savedHookWords[1], platform::mips::kStoreReturnAt4);
  EXPECT_STREQ(state.stateRoot, "ms0:/seplugins");
  EXPECT_STREQ(state.gameId, kGameId);
  EXPECT_NE(console().scheduler().findThread("InOutThread"), model::error::kUnknownThread);
  EXPECT_NE(console().scheduler().findSemaphore("SemaController"), model::error::kUnknownSemaphore);
  // setup_thread has ended.
  EXPECT_EQ(console().scheduler().findThread("setup_thread"), model::error::kUnknownThread);
}

// The folder before the start argument's last '/' is the root of every state
// path: one that does not fit is refused whole (the engine stays idle), since
// a cut one would name another folder.
TEST_F(Installed, AStartArgumentWhoseRootDoesNotFitLeavesTheEngineIdle) {
  for (const u32 rootLength : {127u, 128u}) {
    SCOPED_TRACE(rootLength);
    const std::string root = "ms0:/" + std::string(rootLength - 5, 'a');
    startArgument_ = root + "/SAVESTATE";
    console_.reset();
    boot();
    const auto& state = ambervale::engineState();
    if (rootLength < sizeof state.stateRoot) {
      EXPECT_EQ(state.hooksInstalled, 1u);
      EXPECT_EQ(std::string(state.stateRoot), root);
      continue;
    }
    EXPECT_EQ(state.hooksInstalled, 0u);
    EXPECT_STREQ(state.stateRoot, "");
    EXPECT_EQ(ambervale::pspLsSaveState('u', 0), ambervale::kOutcomeNotReady);
    EXPECT_EQ(ambervale::pspLsLoadState('u', 0), ambervale::kOutcomeNotReady);
    settle(500'000);
    EXPECT_EQ(console().power().suspendCount(), 0u);
  }
}

class UnusablePowerService : public EngineScenario,
                             public ::testing::WithParamInterface<model::ConsoleConfig::PowerServiceCode> {};

// Without a marker with a function entry before it, nothing is installed and a
// request leaves the power service untouched.
TEST_P(UnusablePowerService, InstallsNothingAndRefusesRequests) {
  model::ConsoleConfig config = defaultConfig();
  config.powerServiceCode = GetParam();
  boot(config);
  const auto& state = ambervale::engineState();
  EXPECT_EQ(state.hooksInstalled, 0u);
  EXPECT_EQ(state.powerHookSite, 0u);
  const CodeAddress function = console().power().hookableFunction();
  const u32 before = console().memory().read32(function);
  EXPECT_LT(ambervale::pspLsSaveState('u', 0), 0);
  EXPECT_EQ(console().memory().read32(function), before);
  settle(500'000);
  EXPECT_EQ(console().power().suspendCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnusablePowerService,
                         ::testing::Values(model::ConsoleConfig::PowerServiceCode::kMarkerWithoutEntry,
                                           model::ConsoleConfig::PowerServiceCode::kNoMarker));

TEST(PowerHookScan, TakesTheNearestEntryBeforeTheFirstUsableMarker) {
  model::Console console;
  const u32 text = console.memory().reserve(64, 16, "scan test");
  const u32 words[] = {platform::mips::kLoadFirstArgumentWord,  // a marker with no entry before it
                       platform::mips::kLowerStackBy16,         // entry A
                       0x00000000,
                       platform::mips::kLowerStackBy16,         // entry B: nearest to the next marker
                       platform::mips::kStoreReturnAt4,
                       platform::mips::kLoadFirstArgumentWord};
  for (u32 i = 0; i < 6; ++i) console.memory().write32(text + 4 * i, words[i]);
  EXPECT_EQ(ambervale::scanForPowerHookSite(text, 24), text + 12);
  EXPECT_EQ(ambervale::scanForPowerHookSite(text, 8), 0u);  // the code ends before a usable marker
}

}  // namespace
}  // namespace engine_test
