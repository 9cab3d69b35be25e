// The model as a firmware: what each version's kernel exports beyond the
// review's table (import_facts_test), which builds each custom firmware has,
// its find-function service, the stub of an import nothing links, and
// InitForKernel going away after boot on 5.xx.
#include <gtest/gtest.h>

#include <string>

#include "model/config.h"
#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/firmware/boot_end.h"
#include "model/kernel/console_modules.h"
#include "model/firmware/native_nids.h"
#include "model/firmware/not_linked.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/kernel.h"
#include "tests/model/cpu/mips_assembler.h"

namespace {

using model::firmware::CustomFirmware;
constexpr CustomFirmware kPro = CustomFirmware::kPro;
constexpr CustomFirmware kMe = CustomFirmware::kMe;
constexpr CustomFirmware kArk4 = CustomFirmware::kArk4;
constexpr CustomFirmware kFiveXx = CustomFirmware::kFiveXx;

// What a plug-in's import becomes: the NID after the resolver, and the
// classic NID of the kernel function it reaches (0: not linked). The rows of
// the review's table are import_facts_test's; these are the rest.
struct LinkCase {
  CustomFirmware firmware;
  s32 devkit;
  const char* library;
  u32 nid;
  u32 resolved;
  u32 reaches;
};

TEST(Firmware, ImportsOutsideTheReviewsTableLink) {
  const LinkCase cases[] = {
      // 5.xx's display natives are unnamed: the model's stand-in is reached.
      {kFiveXx, 0x05050010, "sceDisplay_driver", 0xEEDA2E54, ~0xEEDA2E54u, 0xEEDA2E54},
      // The icache call of LoadCoreForKernel is gone from 6.35 on.
      {kPro, 0x06020010, "LoadCoreForKernel", 0xD8779AC6, 0x59203AED, 0xD8779AC6},
      {kPro, 0x06030510, "LoadCoreForKernel", 0xD8779AC6, 0xD8779AC6, 0},
      {kArk4, 0x06060010, "LoadCoreForKernel", 0xD8779AC6, 0xD8779AC6, 0},
      // Adding seconds to a tick: remapped, on 6.20 to a routine the kernel lacks.
      {kFiveXx, 0x05000010, "sceRtc_driver", 0xF2A4AFE5, 0xF2A4AFE5, 0xF2A4AFE5},
      {kMe, 0x06020010, "sceRtc_driver", 0xF2A4AFE5, 0xF6E4C8A6, 0},
      {kPro, 0x06030510, "sceRtc_driver", 0xF2A4AFE5, 0xC2C55D5C, 0xF2A4AFE5},
      {kArk4, 0x06060110, "sceRtc_driver", 0xF2A4AFE5, 0x89FA4262, 0xF2A4AFE5},
      // 6.35/6.39 translate the WLAN status to the HR wake-up status's NID.
      {kMe, 0x06030910, "sceSyscon_driver", 0x7016161C, 0xE42768B0, model::firmware::kHrWakeupStatus},
      // 6.20's own WLAN status is reached by its native, which no table turns.
      {kPro, 0x06020010, "sceSyscon_driver", 0xA04358DD, 0xA04358DD, 0x7016161C},
      {kPro, 0x06020010, "sceSyscon_driver", 0xBEDA2264, 0xBEDA2264, 0},
      {kFiveXx, 0x05000010, "sceSyscon_driver", 0xBEDA2264, 0xBEDA2264, model::firmware::kHrWakeupStatus},
  };
  for (const LinkCase& c : cases) {
    const u32 resolved = model::firmware::resolveImport(c.firmware, c.library, c.nid, c.devkit);
    EXPECT_EQ(resolved, c.resolved) << c.library << std::hex << " " << c.nid << " on " << c.devkit;
    EXPECT_EQ(model::firmware::classicNidOfExport(c.library, resolved, c.devkit), c.reaches)
        << c.library << std::hex << " " << c.nid << " on " << c.devkit;
  }
}

TEST(Firmware, EachFirmwareHasItsBuilds) {
  struct Build {
    CustomFirmware firmware;
    s32 devkit;
    bool exists;
  };
  const Build builds[] = {
      {kArk4, 0x06060110, true}, {kArk4, 0x06030910, false}, {kMe, 0x06030510, false}, {kMe, 0x06030910, true},
      {kMe, 0x06020010, true},   {kPro, 0x06030510, true},   {kPro, 0x05000010, false}, {kFiveXx, 0x05050010, true},
      {kFiveXx, 0x06020010, false},
  };
  for (const Build& b : builds) {
    EXPECT_EQ(model::firmware::customFirmwareExists(b.firmware, b.devkit), b.exists)
        << model::firmware::customFirmwareName(b.firmware) << " " << std::hex << b.devkit;
  }
  // A console configured for PRO on 5.xx runs the 5.xx firmware.
  EXPECT_EQ(model::firmware::runningFirmware(kPro, 0x05000010), kFiveXx);
}

TEST(FirmwareDeathTest, MeHasNoBuildFor635) {
  EXPECT_DEATH(model::firmware::resolveImport(kMe, "SysMemForKernel", 0x6373995D, 0x06030510),
               "ME has no build for system version 6.35");
}

TEST(Firmware, TheImposeDriversFrameBufferCallOn600And610Is620s) {
  for (const s32 devkit : {0x06000010, 0x06010010, 0x06020010}) {
    EXPECT_EQ(model::imposeDisplayNid(devkit), 0xDC68E0EFu) << std::hex << devkit;
  }
}

// The find-function service runs a NID through the firmware's resolver, then
// finds what the version exports: by the classic NID a function is found
// where the resolver's translation links, by a native wherever it is exported.
TEST(Firmware, TheFindFunctionServiceFindsKernelFunctionsAsTheLoaderLinksThem) {
  struct Find {
    CustomFirmware firmware;
    s32 devkit;
    u32 nid;
    CodeAddress expected;
  };
  const CodeAddress wlan = platform::codeAddressOf<&sceSysconGetWlanPowerStatus>();
  const Find finds[] = {
      {kPro, 0x06060110, 0x7016161C, wlan}, {kPro, 0x06060110, 0x7216917F, wlan},
      {kPro, 0x06020010, 0x7016161C, 0},    {kMe, 0x06020010, 0xA04358DD, wlan},
      {kPro, 0x06030510, 0xEC6915C2, wlan}, {kFiveXx, 0x05000010, 0xB970355C, wlan},
  };
  for (const Find& f : finds) {
    model::ConsoleConfig config;
    config.customFirmware = f.firmware;
    config.systemVersion = f.devkit;
    model::Console console(config);
    EXPECT_EQ(cfwFindFunction("sceSYSCON_Driver", "sceSyscon_driver", f.nid), f.expected)
        << std::hex << f.devkit << " " << f.nid;
    EXPECT_EQ(cfwFindFunction("sceSomeOther_Driver", "sceSyscon_driver", f.nid), 0u) << "another module";
  }
  // On 6.35 the translated WLAN call answers the HR wake-up flag.
  model::ConsoleConfig config;
  config.systemVersion = 0x06030510;
  config.tenants.wlanPowered = true;
  config.tenants.hrWakeupStatus = false;
  model::Console console(config);
  const CodeAddress translated = cfwFindFunction("sceSYSCON_Driver", "sceSyscon_driver", 0x7016161C);
  ASSERT_NE(translated, 0u);
  EXPECT_NE(translated, wlan);
  EXPECT_EQ(platform::callCode(translated), 0u);
  EXPECT_EQ(sceSysconGetWlanPowerStatus(), 1);
}

TEST(Firmware, AnUnlinkedStubAnswersLibraryNotLinkedToItsCaller) {
  model::Console console;
  model::Memory& memory = console.memory();
  const ConsoleAddress stub = memory.reserve(8, 8, "stub");
  console.cpu().writeNotLinkedStub(stub);
  // As the loaders write it: the syscall, then a nop.
  EXPECT_EQ(memory.read32(stub), 0x0000054Cu);
  EXPECT_EQ(memory.read32(stub + 4), 0u);
  EXPECT_EQ(console.cpu().call(stub, nullptr, 0), model::firmware::kLibraryNotLinked) << "called from the host";

  // Emulated code calls it and goes on with the error in v0.
  using namespace cpu_test::mips;
  const std::vector<u32> caller = {addiu(sp, sp, -16), sw(ra, 4, sp), jal(stub), nop, lw(ra, 4, sp),
                                   addiu(v0, v0, 1), jr(ra), addiu(sp, sp, 16)};
  const ConsoleAddress code = memory.reserve(static_cast<u32>(caller.size() * 4), 16, "caller");
  for (u32 i = 0; i < caller.size(); ++i) memory.write32(code + 4 * i, caller[i]);
  EXPECT_EQ(console.cpu().call(code, nullptr, 0), model::firmware::kLibraryNotLinked + 1);
}

// Code runs on the stack its thread was given: a frame that reaches past the
// bottom stops the run at the next stop of the emulated CPU (here the call of
// a kernel service), naming whose stack it was and how deep the code went.
TEST(FirmwareDeathTest, CodePastTheBottomOfItsStackStopsTheRun) {
  using namespace cpu_test::mips;
  const auto run = [](s32 frameBytes) {
    model::Console console;
    model::Memory& memory = console.memory();
    const CodeAddress service = platform::codeAddressOf<&sceKernelGetThreadId>();
    const std::vector<u32> routine = {addiu(sp, sp, -frameBytes), sw(ra, 0, sp), jal(service), nop,
                                      lw(ra, 0, sp), jr(ra), addiu(sp, sp, frameBytes)};
    const ConsoleAddress code = memory.reserve(static_cast<u32>(routine.size() * 4), 16, "routine");
    for (u32 i = 0; i < routine.size(); ++i) memory.write32(code + 4 * i, routine[i]);
    console.cpu().setNextStack(4096, "module_start of PRX module deep_start");
    console.cpu().call(code, nullptr, 0);
  };
  run(4000);  // fits
  EXPECT_DEATH(run(4200), "ran past the bottom of its stack: module_start of PRX module deep_start, a stack of "
                          "4096 bytes, 4216 bytes deep");
}

TEST(Firmware, InitForKernelGoesAwayAfterBootOn5xxOnly) {
  for (const s32 devkit : {0x05000010, 0x06060110}) {
    model::ConsoleConfig config;
    config.systemVersion = devkit;
    model::Console console(config);
    EXPECT_EQ(sceKernelApplicationType(), 0x200);
    console.startGame();
    console.runFor(50'000);
    const bool gone = devkit < 0x06000000;
    EXPECT_EQ(model::firmware::initLibraryGone(), gone) << std::hex << devkit;
    EXPECT_EQ(sceKernelApplicationType(), gone ? static_cast<s32>(model::firmware::kLibraryNotLinked) : 0x200);
    EXPECT_EQ(sceKernelInitFileName() == nullptr, gone);
  }
}

}  // namespace
