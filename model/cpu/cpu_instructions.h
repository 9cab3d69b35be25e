// Fields of the MIPS instructions that the model's CPU looks at itself: the
// coprocessor-0 moves and cache operations it watches, and the branches that
// would put one of them in a delay slot.
#pragma once
#include "platform/types.h"

namespace model::instructions {

constexpr u32 opcode(u32 word) { return word >> 26; }
constexpr u32 rs(u32 word) { return (word >> 21) & 31; }
constexpr u32 rt(u32 word) { return (word >> 16) & 31; }
constexpr u32 rd(u32 word) { return (word >> 11) & 31; }
constexpr u32 function(u32 word) { return word & 63; }
constexpr s32 immediate(u32 word) { return static_cast<s16>(word & 0xffff); }

// mfc0 rt, rd, sel / mtc0 rt, rd, sel:  | 010000 | 00000 or 00100 | rt | rd | 00000000 | sel |
constexpr bool isMoveFromCop0(u32 word) { return (word & 0xffe007f8) == 0x40000000; }
constexpr bool isMoveToCop0(u32 word) { return (word & 0xffe007f8) == 0x40800000; }
constexpr u32 selector(u32 word) { return word & 7; }

// Coprocessor-0 registers the suspend-time routines read or write.
inline constexpr u32 kConfigRegister = 16;
inline constexpr u32 kTagLoRegister = 28;
inline constexpr u32 kTagHiRegister = 29;

// cache op, offset(base):  | 101111 | base | op | offset |
inline constexpr u32 kCacheOpcode = 0x2f;
constexpr bool isCache(u32 word) { return opcode(word) == kCacheOpcode; }
constexpr u32 cacheOperation(u32 word) { return rt(word); }

// Whether the word has a delay slot: jumps, jump-registers and every branch
// (the likely forms too) of MIPS I and II.
constexpr bool hasDelaySlot(u32 word) {
  switch (opcode(word)) {
    case 0x00: return function(word) == 0x08 || function(word) == 0x09;  // jr, jalr
    case 0x01: return true;                                             // bltz, bgez(al)...
    case 0x02: case 0x03:                                               // j, jal
    case 0x04: case 0x05: case 0x06: case 0x07:                         // beq, bne, blez, bgtz
    case 0x14: case 0x15: case 0x16: case 0x17:                         // the likely forms
      return true;
    case 0x10: case 0x11: case 0x12:  // coprocessor branches (bc0f/bc1t...)
      return rs(word) == 0x08;
    default: return false;
  }
}

// The instructions the coprocessor watch steps or records.
constexpr bool isWatched(u32 word) {
  if (isCache(word)) return true;
  if ((isMoveFromCop0(word) || isMoveToCop0(word)) && selector(word) == 0) {
    const u32 reg = rd(word);
    return reg == kTagLoRegister || reg == kTagHiRegister ||
           (reg == kConfigRegister && isMoveFromCop0(word));
  }
  return false;
}

static_assert(isMoveFromCop0(0x40088000));  // mfc0 t0, Config
static_assert(isMoveFromCop0(0x4008e000) && rd(0x4008e000) == kTagLoRegister);
static_assert(isMoveToCop0(0x4088e800) && rd(0x4088e800) == kTagHiRegister);
static_assert(isCache(0xbd3a0040) && cacheOperation(0xbd3a0040) == 0x1a);
static_assert(hasDelaySlot(0x03e00008) && !hasDelaySlot(0x00851021));

}  // namespace model::instructions
