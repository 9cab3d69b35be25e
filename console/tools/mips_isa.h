// The instructions the console's CPU runs as the modules may use them: MIPS I
// and II, plus the coprocessor-0 moves, `cache` and `sync`. Everything else is
// refused: FPU and vector-unit operations (there is no FPU; the vector unit is
// not the model's), the MIPS32 SPECIAL2/SPECIAL3 encodings (the console encodes
// its own multiply-add and bit operations differently), 64-bit operations and
// traps (`teq` and friends raise a reserved-instruction exception).
#pragma once
#include <cstdint>
#include <string>

namespace prx::mips {

// The instruction's name when allowed, or an empty string.
std::string allowedInstruction(std::uint32_t word);

}  // namespace prx::mips
