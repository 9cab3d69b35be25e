// The hook site's two entries in the host build. On the console they are
// hand-written machine code entered by the jump over the hook site
// (engine/console/hook_entries.S); here they are functions on the CPU's
// registers with the same effect on the registers and on memory.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/suspend/image_header.h"
#include "engine/suspend/suspend_images.h"
#include "model/fail.h"
#include "platform/address.h"
#include "platform/host_cpu.h"

namespace ambervale {
namespace {

using platform::host::CpuRegisters;

// The callee-saved registers the save keeps below the entry sp, in the order
// the restore routine reads them back: s0-s7, s8, gp.
constexpr int kKeptRegisters[suspend::kSavedRegisterCount] = {16, 17, 18, 19, 20, 21, 22, 23,
                                                             platform::host::kFp, platform::host::kGp};
// RunRestoreRoutine's frame on the console: its return address, 8 bytes.
constexpr u32 kRestoreRunnerFrame = 8;

u32& word(u32 address) { return *platform::toPointer<u32>(address); }

// Records the hooked call's context in the image header and its caller's
// callee-saved registers below the entry sp, builds the image, replays the
// two instructions the jump replaced and goes on in the hooked function.
void SaveTrampoline(CpuRegisters& registers) {
  const u32 argument = registers.gpr[platform::host::kA0];
  const u32 returnAddress = registers.gpr[platform::host::kRa];
  const u32 entrySp = registers.gpr[platform::host::kSp];
  const u32 kept = entrySp - suspend::kSavedRegistersBytes;
  for (u32 i = 0; i < suspend::kSavedRegisterCount; ++i) word(kept + 4 * i) = registers.gpr[kKeptRegisters[i]];
  auto* header = platform::toPointer<suspend::ImageHeader>(suspend::kSnapshotAreaAddress);
  header->savedArgument = argument;
  header->savedReturn = returnAddress;
  header->savedContinuation = engineState().hookContinuation;
  header->savedStack = entrySp;

  // The routine's calls go on below the kept registers.
  registers.gpr[platform::host::kSp] = kept;
  RunSnapshotRoutine();
  registers.gpr[platform::host::kSp] = entrySp;

  // addiu sp, sp, -16; sw ra, 4(sp): the hooked function's own first two words.
  registers.gpr[platform::host::kSp] -= 16;
  word(registers.gpr[platform::host::kSp] + 4) = returnAddress;
  registers.gpr[platform::host::kRa] = returnAddress;
  registers.gpr[platform::host::kA0] = argument;
  registers.pc = engineState().hookContinuation;
}

void restoreRoutineCameBack() { model::fail("the restore routine returned to the engine"); }

// The forwarder and RunRestoreRoutine in one: places the routine, takes the
// runner's 8-byte frame with the entry's return address, and goes on into the
// routine on this same run of the CPU. The routine goes on in the context the
// image recorded, so the load-time call of the hooked function is left behind
// for good, as on the console.
void RestoreEntry(CpuRegisters& registers) {
  PlaceRestoreRoutine();
  registers.gpr[platform::host::kSp] -= kRestoreRunnerFrame;
  word(registers.gpr[platform::host::kSp] + 4) = registers.gpr[platform::host::kRa];
  registers.gpr[platform::host::kRa] = platform::codeAddressOf<&restoreRoutineCameBack>();
  registers.pc = suspend::kRoutineWindow;
}

}  // namespace

CodeAddress saveTrampolineAddress() {
  return platform::host::codeAddressOfRegisterFunction<&SaveTrampoline>();
}

CodeAddress restoreEntryAddress() { return platform::host::codeAddressOfRegisterFunction<&RestoreEntry>(); }

}  // namespace ambervale
