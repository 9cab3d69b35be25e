// Encodings of the machine instructions the modules write or scan for.
#pragma once
#include "platform/types.h"

namespace platform::mips {

// j target:  | 000010 | target >> 2 (26 bits) |
// reaches target only inside the 256 MiB region of the jump itself.
inline constexpr u32 kJumpOpcode = 0x08000000;
inline constexpr u32 kJumpTargetMask = 0x03FFFFFF;
inline constexpr u32 kNop = 0x00000000;

constexpr u32 jumpTo(u32 target) { return kJumpOpcode | ((target >> 2) & kJumpTargetMask); }
constexpr bool isJump(u32 word) { return (word & 0xFC000000) == kJumpOpcode; }
// Where a jump at `site` goes.
constexpr u32 jumpTarget(u32 site, u32 word) {
  return (site & 0xF0000000) | ((word & kJumpTargetMask) << 2);
}

// syscall code:  | 000000 | code (20 bits) | 001100 |
inline constexpr u32 kSyscallFunction = 0x0000000C;
constexpr u32 syscallWord(u32 code) { return ((code & 0xFFFFF) << 6) | kSyscallFunction; }
constexpr bool isSyscall(u32 word) { return (word & 0xFC00003F) == kSyscallFunction; }
constexpr u32 syscallCode(u32 word) { return (word >> 6) & 0xFFFFF; }

// jr ra
inline constexpr u32 kJumpRegisterRa = 0x03E00008;

// Words of the power service's hookable function (addiu sp,sp,-16 / sw ra,4(sp))
// and the load that marks it (lw t0,0(a0)).
inline constexpr u32 kLowerStackBy16 = 0x27bdfff0;
inline constexpr u32 kStoreReturnAt4 = 0xafbf0004;
inline constexpr u32 kLoadFirstArgumentWord = 0x8c880000;

}  // namespace platform::mips
