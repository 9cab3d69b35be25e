#include <gtest/gtest.h>

#include "model/console.h"
#include "model/kernel/console_modules.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "platform/address.h"
#include "platform/host_cpu.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace {

using platform::host::CpuRegisters;

u32 readsThroughStub = 0;
s32 countingControllerRead(platform::CtrlData* records, s32 count) {
  ++readsThroughStub;
  return sceCtrlPeekBufferPositive(records, count);
}

// The impose driver reads the controller through its own import stub at every
// vertical blank, so a jump written over the stub takes every read.
TEST(ConsoleModules, ImposeReadsTheControllerThroughItsStub) {
  model::Console console;
  readsThroughStub = 0;
  const platform::ModuleRecord* impose = console.modules().find("sceImpose_Driver");
  ASSERT_NE(impose, nullptr);
  const u32 peek = console.modules().findExport("sceController_Service", "sceCtrl", 0x3A622550);
  ASSERT_NE(peek, 0u);
  // Find the stub whose jump reaches the controller read, as the engine does.
  ConsoleAddress stub = 0;
  for (u32 offset = 0; offset < impose->importTableSize; offset += sizeof(platform::ImportEntry)) {
    const auto* entry = platform::toPointer<platform::ImportEntry>(impose->importTable + offset);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      const u32 word = console.memory().read32(entry->stubs + 8 * i);
      if (platform::mips::jumpTarget(entry->stubs, word) == peek) stub = entry->stubs + 8 * i;
    }
  }
  ASSERT_NE(stub, 0u);
  console.memory().write32(stub, platform::mips::jumpTo(platform::codeAddressOf<&countingControllerRead>()));
  sceKernelIcacheInvalidateAll();
  console.runFor(1'000'000);
  EXPECT_GE(readsThroughStub, 59u);
  EXPECT_LE(readsThroughStub, 61u);
}

TEST(ConsoleModules, VersionTablesPickTheImposeNids) {
  EXPECT_EQ(model::imposeControllerNid(0x06060010), 0x2BA616AFu);
  EXPECT_EQ(model::imposeDisplayNid(0x06060010), 0x3E17FE8Du);
  EXPECT_EQ(model::imposeControllerNid(0x05050010), 0x6B247CCEu);
  EXPECT_EQ(model::imposeDisplayNid(0x06010000), 0xDC68E0EFu);  // 6.20's
  EXPECT_EQ(model::imposeControllerNid(0x06010000), 0x3CA6922Bu);
}

// The suspend cycle runs the power service's hookable function, machine code
// on the emulated CPU, which reads its record and calls on.
TEST(ConsoleModules, SuspendRunsTheHookableFunction) {
  model::Console console;
  console.power().userSuspend();
  console.runFor(100'000);
  console.power().pressPowerSwitch();
  console.runFor(100'000);
  EXPECT_EQ(model::powerFunctionLog().completed, 1u);
  EXPECT_EQ(model::powerFunctionLog().lastRecordWord, 0x50574552u);
}

// The shape of the engine's save hook: a jump over the function's first two
// words into a function on the registers, which replays them and goes on.
ConsoleAddress continuation = 0;
u32 trampolineRuns = 0;
void replayingTrampoline(CpuRegisters& r) {
  ++trampolineRuns;
  r.gpr[platform::host::kSp] -= 16;
  *platform::toPointer<u32>(r.gpr[platform::host::kSp] + 4) = r.gpr[platform::host::kRa];
  r.pc = continuation;
}

TEST(ConsoleModules, PatchedPowerFunctionGoesOnAfterTheReplay) {
  model::Console console;
  const CodeAddress function = console.power().hookableFunction();
  ASSERT_EQ(console.memory().read32(function), platform::mips::kLowerStackBy16);
  continuation = function + 8;
  trampolineRuns = 0;
  console.memory().write32(function, platform::mips::jumpTo(platform::host::codeAddressOfRegisterFunction<&replayingTrampoline>()));
  console.memory().write32(function + 4, platform::mips::kNop);
  sceKernelIcacheInvalidateAll();
  console.power().userSuspend();
  console.runFor(100'000);
  console.power().pressPowerSwitch();
  console.runFor(100'000);
  EXPECT_EQ(trampolineRuns, 1u);
  EXPECT_EQ(model::powerFunctionLog().completed, 1u);
}

}  // namespace
