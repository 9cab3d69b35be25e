// Hand assembly for the tests: the model's own encoders, one per MIPS I/II
// instruction, so a routine reads as its instructions instead of hex words.
#pragma once
#include "model/cpu/code_words.h"

namespace cpu_test {
namespace mips = model::code_words;
}  // namespace cpu_test
