#include "model/kernel/console_modules.h"

#include <vector>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace model {
namespace {

// Instruction words of the model's power service code.
constexpr u32 kAddiuSpMinus32 = 0x27bdffe0;  // another function's entry
constexpr u32 kAddiuSpPlus16 = 0x27bd0010;
constexpr u32 kAddiuSpPlus32 = 0x27bd0020;
constexpr u32 kLoadReturnAt4 = 0x8fbf0004;
constexpr u32 kStoreA0At8 = 0xafa40008;
constexpr u32 kMoveA0T0 = 0x01002021;  // addu a0, t0, zero
constexpr u32 kLoadImmediateA0One = 0x24040001;  // li a0, 1: the menu's scan looks for it
constexpr u32 kJal = 0x0C000000;
constexpr u32 kLoadV0Zero = 0x24020000;  // li v0, 0

// The record the suspend sequence hands the hookable function: 22 words.
constexpr u32 kPowerRecordBytes = 0x58;
constexpr u32 kPowerRecordFirstWord = 0x50574552;  // "PWER"

constexpr s32 kImposePriority = 0x14;

// NIDs of the other functions the impose driver imports, so that the stub
// the scans want is not the only one.
constexpr u32 kNidCtrlSetSamplingCycle = 0x6A2774F3;
constexpr u32 kNidDisplayGetMode = 0xDEA197D4;
constexpr u32 kNidCtrlPeekBufferPositive = 0x3A622550;

PowerFunctionLog log;
std::function<void()> observer;
ConsoleAddress controllerRecord = 0;

u32 jal(CodeAddress target) { return kJal | ((target >> 2) & platform::mips::kJumpTargetMask); }

// The body of the hookable function calls this once it has read its record.
void powerFunctionStep(u32 recordWord) {
  ++log.completed;
  log.lastRecordWord = recordWord;
  if (observer) observer();
}

s32 controlSamplingCycle(s32) { return 0; }

std::vector<u32> powerServiceCode(ConsoleConfig::PowerServiceCode kind, u32& functionOffset) {
  const CodeAddress step = platform::codeAddressOf<&powerFunctionStep>();
  std::vector<u32> code = {
      // A neighbouring function, with an entry of its own.
      kAddiuSpMinus32, 0xafbf0010, kLoadV0Zero, 0x8fbf0010, platform::mips::kJumpRegisterRa, kAddiuSpPlus32,
      // The words before the hookable function; 16 bytes before its entry the
      // menu's scan finds `li a0, 1`.
      kLoadImmediateA0One, platform::mips::kJumpRegisterRa, platform::mips::kNop, platform::mips::kNop,
  };
  functionOffset = static_cast<u32>(code.size() * 4);
  const std::vector<u32> function = {
      platform::mips::kLowerStackBy16,          // addiu sp, sp, -16   (hooked)
      platform::mips::kStoreReturnAt4,          // sw ra, 4(sp)        (hooked)
      platform::mips::kLoadFirstArgumentWord,   // lw t0, 0(a0)        (the marker)
      kStoreA0At8,                              // sw a0, 8(sp)
      jal(step),                                // jal powerFunctionStep
      kMoveA0T0,                                //  move a0, t0
      kLoadReturnAt4,                           // lw ra, 4(sp)
      platform::mips::kJumpRegisterRa,          // jr ra
      kAddiuSpPlus16,                           //  addiu sp, sp, 16
  };
  code.insert(code.end(), function.begin(), function.end());
  switch (kind) {
    case ConsoleConfig::PowerServiceCode::kUsual:
      break;
    case ConsoleConfig::PowerServiceCode::kMarkerWithoutEntry:
      for (u32& w : code) {
        if (w == platform::mips::kLowerStackBy16) w = kAddiuSpMinus32;
      }
      break;
    case ConsoleConfig::PowerServiceCode::kNoMarker:
      for (u32& w : code) {
        if (w == platform::mips::kLoadFirstArgumentWord) w = 0x8c890000;  // lw t1, 0(a0)
      }
      break;
  }
  return code;
}

struct ImposeStubs {
  ConsoleAddress controller;
  ConsoleAddress display;
};

ConsoleAddress stubOf(Console& console, const char* module, const char* library, u32 nid) {
  const platform::ModuleRecord* record = console.modules().find(module);
  for (u32 offset = 0; offset < record->importTableSize; offset += sizeof(platform::ImportEntry)) {
    const auto* entry = platform::toPointer<platform::ImportEntry>(record->importTable + offset);
    if (console.memory().readString(entry->libraryName) != library) continue;
    const u32* nids = platform::toPointer<u32>(entry->nidTable);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      if (nids[i] == nid) return entry->stubs + i * platform::kStubBytes;
    }
  }
  return 0;
}

// At every vertical blank: the frame-buffer call with what the game shows,
// then the controller read, both through the driver's own import stubs. A
// hook on the frame-buffer call therefore sees a frame's call before that
// frame's controller read, and what it records holds for the rest of the frame.
int imposeThread(ImposeStubs stubs) {
  for (;;) {
    sceDisplayWaitVblankStart();
    void* top = nullptr;
    s32 width = 0;
    s32 format = 0;
    sceDisplayGetFrameBuf(&top, &width, &format, 0);
    if (top != nullptr) {
      platform::callCode(stubs.display, 0u, platform::pointerToAddress(top), static_cast<u32>(width),
                         static_cast<u32>(format), 1u);
    }
    platform::callCode(stubs.controller, controllerRecord, 1u);
  }
}

}  // namespace

PowerFunctionLog& powerFunctionLog() { return log; }
std::function<void()>& powerFunctionObserver() { return observer; }
ConsoleAddress imposeControllerRecord() { return controllerRecord; }

void bootConsoleModules(Console& console) {
  log = {};
  observer = nullptr;
  const s32 version = console.config().systemVersion;

  // The power service and its hookable function.
  ModuleDescription power;
  power.name = "scePower_Service";
  u32 functionOffset = 0;
  power.code = powerServiceCode(console.config().powerServiceCode, functionOffset);
  power.textSize = 0x400;
  const SceUID powerId = console.modules().create(power);
  const ConsoleAddress record = console.memory().reserve(kPowerRecordBytes, 16, "power record");
  for (u32 i = 0; i < kPowerRecordBytes; i += 4) console.memory().write32(record + i, kPowerRecordFirstWord + i);
  console.power().setHookableFunction(console.modules().record(powerId)->textAddress + functionOffset, record);

  // The controller read, under the classic NID and under this version's.
  const CodeAddress peek = platform::codeAddressOf<&sceCtrlPeekBufferPositive>();
  const CodeAddress sampling = platform::codeAddressOf<&controlSamplingCycle>();
  ModuleDescription controller;
  controller.name = "sceController_Service";
  controller.exports.push_back({"sceCtrl", 0x0011, 0x4001, {{kNidCtrlPeekBufferPositive, peek}, {kNidCtrlSetSamplingCycle, sampling}}, {}});
  controller.exports.push_back({"sceCtrl_driver", 0x0011, 0x0001, {{imposeControllerNid(version), peek}, {kNidCtrlSetSamplingCycle, sampling}}, {}});
  console.modules().create(controller);

  const CodeAddress frameBufferCall = platform::codeAddressOf<&displaySetFrameBuffer>();
  const CodeAddress getMode = platform::codeAddressOf<&sceDisplayGetMode>();
  ModuleDescription display;
  display.name = "sceDisplay_Service";
  display.exports.push_back({"sceDisplay_driver", 0x0011, 0x0001, {{kNidDisplayGetMode, getMode}, {imposeDisplayNid(version), frameBufferCall}}, {}});
  console.modules().create(display);

  ModuleDescription impose;
  impose.name = "sceImpose_Driver";
  impose.imports.push_back({"sceCtrl_driver", 0x0011, 0x0009, {kNidCtrlSetSamplingCycle, imposeControllerNid(version)}});
  impose.imports.push_back({"sceDisplay_driver", 0x0011, 0x0009, {kNidDisplayGetMode, imposeDisplayNid(version)}});
  console.modules().create(impose);

  controllerRecord = console.memory().reserve(sizeof(platform::CtrlData), 16, "impose controller record");
  const ImposeStubs stubs{stubOf(console, "sceImpose_Driver", "sceCtrl_driver", imposeControllerNid(version)),
                          stubOf(console, "sceImpose_Driver", "sceDisplay_driver", imposeDisplayNid(version))};
  const SceUID thread = console.scheduler().createThread(
      "SceImposeDriver", kImposePriority, 0, [stubs] { return imposeThread(stubs); });
  console.scheduler().startThread(thread);
}

}  // namespace model
