// The model as a firmware: what each version's kernel exports, what the
// custom firmware's resolver makes of a plug-in's classic NIDs in both
// styles, the stub of an import nothing links, and InitForKernel going away
// after boot on 5.xx.
#include <gtest/gtest.h>

#include <string>

#include "model/config.h"
#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/firmware/boot_end.h"
#include "model/firmware/native_nids.h"
#include "model/firmware/not_linked.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "tests/model/cpu/mips_assembler.h"

namespace {

using model::firmware::ResolverStyle;
constexpr ResolverStyle kPerVersion = ResolverStyle::kTablePerVersion;
constexpr ResolverStyle kOneTable = ResolverStyle::kOne660Table;

// What a plug-in's import becomes: the NID after the resolver, and the
// classic NID of the kernel function it reaches (0: not linked).
struct LinkCase {
  ResolverStyle style;
  s32 devkit;
  const char* library;
  u32 nid;
  u32 resolved;
  u32 reaches;
};

TEST(Firmware, ClassicImportsLinkThroughEitherResolverStyle) {
  const LinkCase cases[] = {
      // A randomised function reaches its own routine on every version.
      {kPerVersion, 0x05000010, "SysMemForKernel", 0x6373995D, 0xDA07DC6E, 0x6373995D},
      {kPerVersion, 0x06020010, "SysMemForKernel", 0x6373995D, 0x864EBFD7, 0x6373995D},
      {kPerVersion, 0x06030910, "SysMemForKernel", 0x6373995D, 0x458A70B5, 0x6373995D},
      {kPerVersion, 0x06060110, "sceCtrl_driver", 0x3A622550, 0x2BA616AF, 0x3A622550},
      {kOneTable, 0x06060110, "sceCtrl_driver", 0x3A622550, 0x2BA616AF, 0x3A622550},
      // 5.xx's display natives are unnamed: the classic NID stands.
      {kPerVersion, 0x05050010, "sceDisplay_driver", 0xEEDA2E54, 0xEEDA2E54, 0xEEDA2E54},
      // Libraries whose NIDs never changed pass unchanged.
      {kPerVersion, 0x06060010, "UtilsForKernel", 0x920F104A, 0x920F104A, 0x920F104A},
      // The icache call of LoadCoreForKernel is gone from 6.35 on.
      {kPerVersion, 0x06020010, "LoadCoreForKernel", 0xD8779AC6, 0x59203AED, 0xD8779AC6},
      {kPerVersion, 0x06030510, "LoadCoreForKernel", 0xD8779AC6, 0xD8779AC6, 0},
      {kOneTable, 0x06060010, "LoadCoreForKernel", 0xD8779AC6, 0xD8779AC6, 0},
      // Adding seconds to a tick: remapped, on 6.20 to a routine the kernel lacks.
      {kPerVersion, 0x05000010, "sceRtc_driver", 0xF2A4AFE5, 0xF2A4AFE5, 0xF2A4AFE5},
      {kPerVersion, 0x06020010, "sceRtc_driver", 0xF2A4AFE5, 0xF6E4C8A6, 0},
      {kPerVersion, 0x06030510, "sceRtc_driver", 0xF2A4AFE5, 0xC2C55D5C, 0xF2A4AFE5},
      {kOneTable, 0x06060110, "sceRtc_driver", 0xF2A4AFE5, 0x89FA4262, 0xF2A4AFE5},
      // The custom firmware's own boot source is missing before 6.xx.
      {kPerVersion, 0x05050010, "SystemCtrlForKernel", 0x053FAC1D, 0x053FAC1D, 0},
      {kPerVersion, 0x06020010, "SystemCtrlForKernel", 0x053FAC1D, 0x053FAC1D, 0x053FAC1D},
  };
  for (const LinkCase& c : cases) {
    const u32 resolved = model::firmware::resolveImport(c.style, c.library, c.nid, c.devkit);
    EXPECT_EQ(resolved, c.resolved) << c.library << std::hex << " " << c.nid << " on " << c.devkit;
    EXPECT_EQ(model::firmware::classicNidOfExport(c.library, resolved, c.devkit), c.reaches)
        << c.library << std::hex << " " << c.nid << " on " << c.devkit;
  }
  // A classic NID of a randomised function is no export of a later kernel:
  // without the resolver's translation nothing links.
  EXPECT_EQ(model::firmware::classicNidOfExport("SysMemForKernel", 0x6373995D, 0x06060010), 0u);
  EXPECT_FALSE(model::firmware::resolverStyleExists(kOneTable, 0x06030910));
  EXPECT_TRUE(model::firmware::resolverStyleExists(kOneTable, 0x06060110));
}

TEST(Firmware, AnUnlinkedStubAnswersLibraryNotLinkedToItsCaller) {
  model::Console console;
  model::Memory& memory = console.memory();
  const ConsoleAddress stub = memory.reserve(8, 8, "stub");
  console.cpu().writeNotLinkedStub(stub);
  EXPECT_EQ(console.cpu().call(stub, nullptr, 0), model::firmware::kLibraryNotLinked) << "called from the host";

  // Emulated code calls it and goes on with the error in v0.
  using namespace cpu_test::mips;
  const std::vector<u32> caller = {move(s0, ra), jal(stub), nop, move(ra, s0), jr(ra), addiu(v0, v0, 1)};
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
