// Freezing and thawing the game around the menu and its screenshots.
#include "menu/core/game_freeze.h"

#include "menu/core/menu_state.h"
#include "platform/cfw.h"
#include "platform/hardware.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"
#include "platform/records.h"

namespace velmora {
namespace {

constexpr SceUID kUntouched = -1;

// The firmware's bridge reports these two numbers where the memory card is
// emulated (its idle test is a devctl of its own).
constexpr s32 kEmulatedCardModel = 4;
constexpr s32 kEmulatedCardBoot = 0x50;
constexpr char kEmulatedCardDevice[] = "mscmhcemu0:";
constexpr u32 kEmulatedCardStatusCommand = 0x02025801;
constexpr u32 kEmulatedCardIdle = 4;

constexpr char kCardDevice[] = "mscmhc0:";
constexpr u32 kCardStatusCommand = 0x02025806;
// The answer after which the interface register decides.
constexpr u32 kCardAsksForRegister = 1;
// Bit of the memory-card interface register that reads set while it is idle,
// and how many reads in a row must see it.
constexpr u32 kCardIdleBit = 0x2000;
constexpr u32 kIdleReadsInARow = 1000;

constexpr SceUInt kPollMicroseconds = 1;

bool isBootThread(const CoreState& core, SceUID id) {
  for (s32 i = 0; i < core.bootThreadCount; ++i) {
    if (core.bootThreads[i] == id) return true;
  }
  return false;
}

void waitForEmulatedCard() {
  for (;;) {
    u32 status = 0;
    const s32 result = sceIoDevctl(kEmulatedCardDevice, kEmulatedCardStatusCommand, nullptr, 0, &status,
                                   sizeof status);
    if (result >= 0 && status == kEmulatedCardIdle) return;
    sceKernelDelayThread(kPollMicroseconds);
  }
}

void waitForCardRegister() {
  u32 run = 0;
  while (run < kIdleReadsInARow) {
    const u32 value = platform::readHardwareRegister(platform::kMemoryCardRegister);
    sceKernelDelayThread(kPollMicroseconds);
    // A busy read begins the count anew, and counts as its first read.
    run = (value & kCardIdleBit) != 0 ? run + 1 : 1;
  }
}

// A screenshot or the menu must not catch the game in the middle of a memory
// card transfer, so the freeze waits for the card to be idle first.
void waitForIdleMemoryCard() {
  // The boot source is asked only on a PSP Go: the 5.xx custom firmwares,
  // which no Go ran, lack it (platform/import_check.h).
  if (bridgeModelNumber() == kEmulatedCardModel && bridgeBootSource() == kEmulatedCardBoot) {
    waitForEmulatedCard();
    return;
  }
  u32 status = 0;
  const s32 result = sceIoDevctl(kCardDevice, kCardStatusCommand, nullptr, 0, &status, sizeof status);
  if (result < 0 || status == kCardAsksForRegister) waitForCardRegister();
}

// The number of ids a thread list call gave, held to the list's room.
s32 listedCount(s32 result, s32 count) {
  if (result < 0 || count < 0) return 0;
  return count > static_cast<s32>(kThreadListCapacity) ? static_cast<s32>(kThreadListCapacity) : count;
}

bool readStatus(SceUID id, platform::ThreadStatus& status) {
  status = {};
  status.size = sizeof status;
  return sceKernelReferThreadStatus(id, &status) >= 0;
}

}  // namespace

s32 freezeGame() {
  CoreState& core = menuState().core;
  if (core.frozen != 0) return 1;
  const SceUID me = sceKernelGetThreadId();
  s32 count = 0;
  const s32 listed = sceKernelGetThreadmanIdList(platform::kIdListThreads, core.frozenThreads,
                                                 static_cast<s32>(kThreadListCapacity), &count);
  core.frozenCount = listedCount(listed, count);
  core.frozen = 1;
  for (s32 i = 0; i < core.frozenCount; ++i) {
    const SceUID id = core.frozenThreads[i];
    platform::ThreadStatus status;
    // A thread someone else suspended stays theirs to resume.
    if (!readStatus(id, status) || (status.status & platform::kThreadSuspended) != 0 || id == me ||
        isBootThread(core, id)) {
      core.frozenThreads[i] = kUntouched;
    }
  }
  waitForIdleMemoryCard();
  for (s32 i = 0; i < core.frozenCount; ++i) {
    if (core.frozenThreads[i] != kUntouched) sceKernelSuspendThread(core.frozenThreads[i]);
  }
  return 0;
}

s32 thawGame() {
  CoreState& core = menuState().core;
  if (core.frozen == 0) return 1;
  for (s32 i = 0; i < core.frozenCount; ++i) {
    if (core.frozenThreads[i] != kUntouched) sceKernelResumeThread(core.frozenThreads[i]);
  }
  core.frozen = 0;
  core.frozenCount = 0;
  return 0;
}

}  // namespace velmora
