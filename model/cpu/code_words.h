// Encoders of the MIPS I/II instructions that the model's own machine code
// (the power service's suspend operation) and the tests' routines are written
// in, so that such code reads as its instructions instead of hex words.
#pragma once
#include "platform/mips.h"
#include "platform/types.h"

namespace model::code_words {

// The values are the register numbers as instructions encode them. The enum is unscoped so that a
// Reg converts to the u32 that rType and iType take, while a plain number does not pass where a
// Reg is asked for.
enum Reg : u32 {
  zero = 0, at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7,
  t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13, t6 = 14, t7 = 15,
  s0 = 16, s1 = 17, s2 = 18, s3 = 19, s4 = 20, s5 = 21, s6 = 22, s7 = 23,
  t8 = 24, t9 = 25, gp = 28, sp = 29, fp = 30, ra = 31,
};

// Coprocessor-0 registers.
inline constexpr u32 kConfig = 16;
// A coprocessor-0 number is a plain u32, not a Reg: 28 is TagLo here but gp in the enum above.
inline constexpr u32 kTagLo = 28;
inline constexpr u32 kTagHi = 29;

// | op | rs | rt | rd | shamt | funct |  and  | op | rs | rt | immediate |
constexpr u32 rType(u32 rs, u32 rt, u32 rd, u32 shamt, u32 funct) {
  // Nothing is masked, so each register and shamt must fit five bits and funct six; a shift of 32
  // would change rd.
  return (rs << 21) | (rt << 16) | (rd << 11) | (shamt << 6) | funct;
}
constexpr u32 iType(u32 op, u32 rs, u32 rt, s32 immediate) {
  // The mask keeps a negative immediate's sign bits out of the register fields: -16 goes in as
  // 0xfff0.
  return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<u32>(immediate) & 0xffff);
}

inline constexpr u32 nop = platform::mips::kNop;
inline constexpr u32 breakpoint = 0x0000000d;  // break
constexpr u32 sll(Reg rd, Reg rt, u32 sa) { return rType(0, rt, rd, sa, 0x00); }
constexpr u32 srl(Reg rd, Reg rt, u32 sa) { return rType(0, rt, rd, sa, 0x02); }
// The value to shift is in rt and the shift amount in rs, although rs is the last argument.
constexpr u32 sllv(Reg rd, Reg rt, Reg rs) { return rType(rs, rt, rd, 0, 0x04); }
// As with the other jumps and the branches here, the next instruction is the delay slot and runs
// before the target does.
constexpr u32 jr(Reg rs) { return rType(rs, 0, 0, 0, 0x08); }
constexpr u32 jalr(Reg rs) { return rType(rs, 0, ra, 0, 0x09); }
constexpr u32 syscall(u32 code) { return platform::mips::syscallWord(code); }
constexpr u32 mflo(Reg rd) { return rType(0, 0, rd, 0, 0x12); }
// The product goes to HI and LO, so mflo has to follow to fetch its low word.
constexpr u32 multu(Reg rs, Reg rt) { return rType(rs, rt, 0, 0, 0x19); }
constexpr u32 addu(Reg rd, Reg rs, Reg rt) { return rType(rs, rt, rd, 0, 0x21); }
constexpr u32 subu(Reg rd, Reg rs, Reg rt) { return rType(rs, rt, rd, 0, 0x23); }
constexpr u32 teq(Reg rs, Reg rt) { return rType(rs, rt, 0, 0, 0x34); }
constexpr u32 move(Reg rd, Reg rs) { return addu(rd, rs, zero); }

// The offset counts instructions from the delay slot: 3 leads to the branch's address + 4 + 12.
constexpr u32 beq(Reg rs, Reg rt, s32 offset) { return iType(0x04, rs, rt, offset); }
constexpr u32 bne(Reg rs, Reg rt, s32 offset) { return iType(0x05, rs, rt, offset); }
constexpr u32 addiu(Reg rt, Reg rs, s32 immediate) { return iType(0x09, rs, rt, immediate); }
constexpr u32 andi(Reg rt, Reg rs, u32 immediate) { return iType(0x0c, rs, rt, static_cast<s32>(immediate)); }
// The CPU zero-extends this immediate, so lui of high() and then ori of low() rebuild a word
// exactly; addiu sign-extends its own.
constexpr u32 ori(Reg rt, Reg rs, u32 immediate) { return iType(0x0d, rs, rt, static_cast<s32>(immediate)); }
constexpr u32 lui(Reg rt, u32 immediate) { return iType(0x0f, 0, rt, static_cast<s32>(immediate)); }
constexpr u32 lw(Reg rt, s32 offset, Reg base) { return iType(0x23, base, rt, offset); }
constexpr u32 sw(Reg rt, s32 offset, Reg base) { return iType(0x2b, base, rt, offset); }
// The operation number takes the place of rt, so it must be below 32.
constexpr u32 cache(u32 op, s32 offset, Reg base) { return iType(0x2f, base, op, offset); }
constexpr u32 j(u32 target) { return platform::mips::jumpTo(target); }
// The target's top four bits are lost; the CPU takes them from the delay slot's address, so caller
// and target must share a 256 MB region.
constexpr u32 jal(u32 target) { return 0x0c000000 | ((target >> 2) & platform::mips::kJumpTargetMask); }
constexpr u32 mfc0(Reg rt, u32 rd) { return 0x40000000 | (static_cast<u32>(rt) << 16) | (rd << 11); }
// Here rt is the source and rd the coprocessor register written, the reverse of mfc0.
constexpr u32 mtc0(Reg rt, u32 rd) { return 0x40800000 | (static_cast<u32>(rt) << 16) | (rd << 11); }
// The high and low halves that lui/ori put together.
constexpr u32 high(u32 value) { return value >> 16; }
constexpr u32 low(u32 value) { return value & 0xffff; }

// Checked against binutils' encodings.
static_assert(addu(v0, a0, a1) == 0x00851021);
static_assert(lw(t0, 0, a0) == platform::mips::kLoadFirstArgumentWord);
static_assert(sw(ra, 4, sp) == platform::mips::kStoreReturnAt4);
static_assert(addiu(sp, sp, -16) == platform::mips::kLowerStackBy16);
static_assert(jr(ra) == platform::mips::kJumpRegisterRa);
static_assert(jalr(t9) == 0x0320f809);
static_assert(bne(t1, t3, 3) == 0x152b0003);
static_assert(lui(t0, 0x8820) == 0x3c088820 && ori(t0, t0, 0x1234) == 0x35081234);
static_assert(jal(0x083c0000) == 0x0e0f0000);
static_assert(mfc0(t0, kConfig) == 0x40088000 && mfc0(t0, kTagLo) == 0x4008e000);
static_assert(mtc0(t0, kTagHi) == 0x4088e800);
static_assert(cache(0x10, 0, t1) == 0xbd300000 && cache(0x1a, 64, t1) == 0xbd3a0040);
static_assert(multu(a0, a1) == 0x00850019 && mflo(v0) == 0x00001012);
// The syscall code starts at bit 6: 5 << 6 is 0x140, and function 0x0c makes it 0x14c.
static_assert(teq(zero, zero) == 0x00000034 && syscall(5) == 0x0000014c);

}  // namespace model::code_words
