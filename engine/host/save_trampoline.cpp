// The save trampoline of the host build. On the console it is hand-written
// machine code entered by the jump over the hook site; here it is a function on
// the CPU's registers with the same effect: it records the hooked call's
// context in the image header, builds the image, replays the two instructions
// the jump replaced and goes on in the hooked function.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/suspend/image_header.h"
#include "platform/address.h"
#include "platform/host_cpu.h"

namespace ambervale {
namespace {

using platform::host::CpuRegisters;

void SaveTrampoline(CpuRegisters& registers) {
  const u32 argument = registers.gpr[platform::host::kA0];
  const u32 returnAddress = registers.gpr[platform::host::kRa];
  auto* header = platform::toPointer<suspend::ImageHeader>(suspend::kSnapshotAreaAddress);
  header->savedArgument = argument;
  header->savedReturn = returnAddress;
  header->savedContinuation = engineState().hookContinuation;

  RunSnapshotRoutine();

  // addiu sp, sp, -16; sw ra, 4(sp): the hooked function's own first two words.
  registers.gpr[platform::host::kSp] -= 16;
  *platform::toPointer<u32>(registers.gpr[platform::host::kSp] + 4) = returnAddress;
  registers.gpr[platform::host::kRa] = returnAddress;
  registers.gpr[platform::host::kA0] = argument;
  registers.pc = engineState().hookContinuation;
}

}  // namespace

CodeAddress saveTrampolineAddress() {
  return platform::host::codeAddressOfRegisterFunction<&SaveTrampoline>();
}

CodeAddress restoreEntryAddress() { return platform::codeAddressOf<&RunRestoreRoutine>(); }

}  // namespace ambervale
