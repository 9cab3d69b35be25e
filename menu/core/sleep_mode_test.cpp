// The outside sleep plug-in "pspSleepMode_test": its code is patched so that
// it finds the power service's function on this system, names its state files
// as the menu does and reads the controller through the menu's hook. Every
// offset and word is that plug-in's own build, which this system does not
// contain.
#include "menu/core/code_patching.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace velmora {
namespace {

constexpr char kPowerModule[] = "scePower_Service";
// `li a0, 1`, four words before the power function's `addiu sp, sp, -16`.
constexpr u32 kLoadImmediateA0One = 0x24040001;
constexpr u32 kMarkerDistance = 16;

constexpr u32 kCallOpcode = 0x0C000000;
constexpr u32 callTo(u32 target) { return kCallOpcode | ((target >> 2) & platform::mips::kJumpTargetMask); }

// `ori v1, v0, 0xC000`, written over two of the plug-in's instructions.
constexpr u32 kOrV1V0C000 = 0x3443C000;

// Offsets in the plug-in's text.
constexpr u32 kPathCall1 = 0xC30;
constexpr u32 kPathCall2 = 0xCE8;
constexpr u32 kSlotPathRoutine = 0x194;
constexpr u32 kControllerRead = 0x59C;
constexpr u32 kSkippedInstruction = 0x5EC;
constexpr u32 kPowerOffsetPlus8 = 0x720;
constexpr u32 kPowerOffsetA = 0x728;
constexpr u32 kPowerOffsetB = 0x72C;
constexpr u32 kPowerOffsetPlus4 = 0x738;
constexpr u32 kBufferFlags1 = 0x22C;
constexpr u32 kBufferFlags2 = 0x2A0;
constexpr u32 kImmediate0180 = 0xC2C;
constexpr u32 kImmediate00D4a = 0x1634;
constexpr u32 kImmediate00D4b = 0x2B1C;
constexpr u32 kSaveEntry = 0x37C;
constexpr u32 kLoadEntry = 0x1C4;
constexpr u32 kPathRoutine1 = 0x124;
constexpr u32 kPathRoutine2 = 0x30C;
// The signed byte holding the plug-in's current slot letter.
constexpr u32 kCurrentSlot = 0x2F58;
// The text must reach past every offset above before anything is written.
constexpr u32 kSmallestText = kCurrentSlot + 1;

void writeWord(ConsoleAddress address, u32 value) { *platform::toPointer<u32>(address) = value; }
void writeHalf(ConsoleAddress address, u32 value) {
  *platform::toPointer<u16>(address) = static_cast<u16>(value & 0xFFFF);
}

u32 pathBufferAddress() { return platform::pointerToAddress(menuState().core.sleepTestPath); }

}  // namespace

u32 locatePowerEntry() {
  const platform::ModuleRecord* power = sceKernelFindModuleByName(kPowerModule);
  if (power == nullptr) return 0;
  const u32* text = platform::toPointer<const u32>(power->textAddress);
  for (u32 offset = kMarkerDistance; offset + 4 <= power->textSize; offset += 4) {
    if (text[offset / 4] == platform::mips::kLowerStackBy16 &&
        text[(offset - kMarkerDistance) / 4] == kLoadImmediateA0One) {
      return offset;
    }
  }
  return 0;
}

s32 adaptSleepModeTest(platform::ModuleRecord* record) {
  if (record == nullptr || record->textSize < kSmallestText) return -1;
  const u32 offset = locatePowerEntry();
  if (offset == 0) return -1;
  CoreState& core = menuState().core;
  const ConsoleAddress t = record->textAddress;
  core.sleepTestText = t;
  writeWord(t + kPathCall1, callTo(platform::codeAddressOf<&pathThunk1>()));
  writeWord(t + kPathCall2, callTo(platform::codeAddressOf<&pathThunk2>()));
  writeJumpPatch(t + kSlotPathRoutine, platform::codeAddressOf<&sleepTestSlotPath>());
  writeJumpPatch(t + kControllerRead, platform::codeAddressOf<&controllerHook>());
  writeWord(t + kSkippedInstruction, platform::mips::kNop);
  writeHalf(t + kPowerOffsetPlus8, offset + 8);
  writeHalf(t + kPowerOffsetA, offset);
  writeHalf(t + kPowerOffsetB, offset);
  writeHalf(t + kPowerOffsetPlus4, offset + 4);
  writeWord(t + kBufferFlags1, kOrV1V0C000);
  writeWord(t + kBufferFlags2, kOrV1V0C000);
  writeHalf(t + kImmediate0180, 0x0180);
  writeHalf(t + kImmediate00D4a, 0x00D4);
  writeHalf(t + kImmediate00D4b, 0x00D4);
  core.binding.saveState = t + kSaveEntry;
  core.binding.loadState = t + kLoadEntry;
  flushPatchedCode();
  return 0;
}

u32 pathThunk1(u32, u32 a1, u32 a2, u32 a3, u32 t0, u32 t1, u32 t2, u32 t3) {
  return platform::callCode(menuState().core.sleepTestText + kPathRoutine1, pathBufferAddress(), a1, a2, a3,
                            t0, t1, t2, t3);
}

u32 pathThunk2(u32, u32 a1, u32 a2, u32 a3, u32 t0, u32 t1, u32 t2, u32 t3) {
  return platform::callCode(menuState().core.sleepTestText + kPathRoutine2, pathBufferAddress(), a1, a2, a3,
                            t0, t1, t2, t3);
}

s32 sleepTestSlotPath(s32 global) {
  CoreState& core = menuState().core;
  const s8 slot = *platform::toPointer<const s8>(core.sleepTestText + kCurrentSlot);
  return buildSlotPath(global, core.sleepTestPath, static_cast<char>(slot));
}

}  // namespace velmora
