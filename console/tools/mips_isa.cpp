/*
 * Decides whether one 32-bit MIPS instruction word is permitted and names it. The major opcode
 * picks the answer directly or passes the word to a helper for the SPECIAL, REGIMM or COP0 group,
 * which decodes further fields. An empty string means refusal at each level, and a word with no
 * matching case ends there. No state is kept, so words can be checked in any order.
 */
#include "console/tools/mips_isa.h"

namespace prx::mips {

namespace {

// | opcode (6) | rs (5) | rt (5) | rd (5) | sa (5) | funct (6) |
constexpr std::uint32_t opcode(std::uint32_t w) { return w >> 26; }
// Shifts the field down to bit 0 and masks its five bits. In 0x03E00008 (jr $ra) the opcode is 0,
// rs is 31 and funct is 8.
constexpr std::uint32_t rs(std::uint32_t w) { return (w >> 21) & 0x1F; }
constexpr std::uint32_t rt(std::uint32_t w) { return (w >> 16) & 0x1F; }
constexpr std::uint32_t rd(std::uint32_t w) { return (w >> 11) & 0x1F; }
constexpr std::uint32_t sa(std::uint32_t w) { return (w >> 6) & 0x1F; }
constexpr std::uint32_t funct(std::uint32_t w) { return w & 0x3F; }

enum Opcode : std::uint32_t {
  kSpecial = 0, kRegImm = 1, kJ = 2, kJal = 3, kBeq = 4, kBne = 5, kBlez = 6, kBgtz = 7,
  kAddi = 8, kAddiu = 9, kSlti = 10, kSltiu = 11, kAndi = 12, kOri = 13, kXori = 14, kLui = 15,
  kCop0 = 16, kBeql = 20, kBnel = 21, kBlezl = 22, kBgtzl = 23,
  kLb = 32, kLh = 33, kLwl = 34, kLw = 35, kLbu = 36, kLhu = 37, kLwr = 38,
  kSb = 40, kSh = 41, kSwl = 42, kSw = 43, kSwr = 46, kCache = 47, kLl = 48, kSc = 56,
};

// Fields an operation does not use must be zero here, because later instruction sets reuse such
// encodings for other operations. The all-zero word, the usual nop, comes out as sll.
std::string special(std::uint32_t w) {
  const bool noRs = rs(w) == 0;
  const bool noSa = sa(w) == 0;
  switch (funct(w)) {
    // Shifts by a constant: rs must be 0 (rs = 1 on srl is MIPS32r2's rotr).
    case 0: return noRs ? "sll" : "";
    case 2: return noRs ? "srl" : "";
    case 3: return noRs ? "sra" : "";
    // Shifts by a register: sa must be 0 (sa = 1 on srlv is rotrv).
    case 4: return noSa ? "sllv" : "";
    case 6: return noSa ? "srlv" : "";
    case 7: return noSa ? "srav" : "";
    case 8: return rt(w) == 0 && rd(w) == 0 ? "jr" : "";
    // Unlike jr, jalr may have a nonzero rd, which names the register that receives the return
    // address.
    case 9: return rt(w) == 0 ? "jalr" : "";
    // The bits between opcode and funct carry a free code for syscall and break, so they are not
    // tested.
    case 12: return "syscall";
    case 13: return "break";
    case 15: return rs(w) == 0 && rt(w) == 0 && rd(w) == 0 ? "sync" : "";
    case 16: return noRs && rt(w) == 0 && noSa ? "mfhi" : "";
    case 17: return rt(w) == 0 && rd(w) == 0 && noSa ? "mthi" : "";
    case 18: return noRs && rt(w) == 0 && noSa ? "mflo" : "";
    case 19: return rt(w) == 0 && rd(w) == 0 && noSa ? "mtlo" : "";
    // Multiply and divide leave their results in HI and LO, so rd names no destination and must be
    // zero.
    case 24: return rd(w) == 0 && noSa ? "mult" : "";
    case 25: return rd(w) == 0 && noSa ? "multu" : "";
    case 26: return rd(w) == 0 && noSa ? "div" : "";
    case 27: return rd(w) == 0 && noSa ? "divu" : "";
    case 32: return noSa ? "add" : "";
    case 33: return noSa ? "addu" : "";
    case 34: return noSa ? "sub" : "";
    case 35: return noSa ? "subu" : "";
    case 36: return noSa ? "and" : "";
    case 37: return noSa ? "or" : "";
    case 38: return noSa ? "xor" : "";
    case 39: return noSa ? "nor" : "";
    case 42: return noSa ? "slt" : "";
    case 43: return noSa ? "sltu" : "";
    default: return "";  // traps, movz/movn, 64-bit shifts, ...
  }
}

// In this group rt is not a register but selects the branch: adding 16 gives the linking form and
// adding 2 the likely form, so 1 is bgez and 19 is bgezall.
std::string regImm(std::uint32_t w) {
  switch (rt(w)) {
    case 0: return "bltz";
    case 1: return "bgez";
    case 2: return "bltzl";
    case 3: return "bgezl";
    case 16: return "bltzal";
    case 17: return "bgezal";
    case 18: return "bltzall";
    case 19: return "bgezall";
    default: return "";  // the immediate traps
  }
}

std::string cop0(std::uint32_t w) {
  // The low three bits are the register select field of MIPS32; only select 0 is accepted. So
  // 0x40026000 is mfc0, while 0x40026001 is refused.
  const bool plainMove = sa(w) == 0 && (w & 0x7) == 0;
  if (rs(w) == 0 && plainMove) {
    return "mfc0";
  }
  // Here rs tells the direction of the move, 0 from and 4 to coprocessor 0; other values, such as
  // the 16 of eret, are refused.
  if (rs(w) == 4 && plainMove) {
    return "mtc0";
  }
  return "";
}

}  // namespace

std::string allowedInstruction(std::uint32_t w) {
  switch (opcode(w)) {
    case kSpecial: return special(w);
    case kRegImm: return regImm(w);
    case kJ: return "j";
    case kJal: return "jal";
    case kBeq: return "beq";
    case kBne: return "bne";
    // These branches compare rs with zero and have no second operand, so a nonzero rt marks a
    // different encoding.
    case kBlez: return rt(w) == 0 ? "blez" : "";
    case kBgtz: return rt(w) == 0 ? "bgtz" : "";
    case kAddi: return "addi";
    case kAddiu: return "addiu";
    case kSlti: return "slti";
    case kSltiu: return "sltiu";
    case kAndi: return "andi";
    case kOri: return "ori";
    case kXori: return "xori";
    // lui takes no source register; with a nonzero rs the same opcode is an add-upper-immediate in
    // MIPS32 release 6.
    case kLui: return rs(w) == 0 ? "lui" : "";
    case kCop0: return cop0(w);
    case kBeql: return "beql";
    case kBnel: return "bnel";
    case kBlezl: return rt(w) == 0 ? "blezl" : "";
    case kBgtzl: return rt(w) == 0 ? "bgtzl" : "";
    case kLb: return "lb";
    case kLh: return "lh";
    case kLwl: return "lwl";
    case kLw: return "lw";
    case kLbu: return "lbu";
    case kLhu: return "lhu";
    case kLwr: return "lwr";
    case kSb: return "sb";
    case kSh: return "sh";
    case kSwl: return "swl";
    case kSw: return "sw";
    case kSwr: return "swr";
    case kCache: return "cache";
    case kLl: return "ll";
    case kSc: return "sc";
    default: return "";  // COP1/COP2 (FPU, vector unit), SPECIAL2/3, 64-bit loads and stores
  }
}

}  // namespace prx::mips
