// What the console's loader leaves in the stub of an import it could not link
// (no loaded library exports that NID, even after the custom firmware's
// resolver): `syscall 0x15`, then a `nop`. The load goes on; every call
// through the stub returns the "library not linked" error.
#pragma once
#include "platform/types.h"

namespace model::firmware {

inline constexpr u32 kNotLinkedSyscall = 0x15;
inline constexpr u32 kLibraryNotLinked = 0x8002013A;

}  // namespace model::firmware
