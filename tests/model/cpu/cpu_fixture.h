// A booted console and a place for hand-assembled routines.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "tests/model/cpu/mips_assembler.h"

namespace cpu_test {

class CpuTest : public ::testing::Test {
 protected:
  // Writes the words to fresh memory of the model's kernel area; returns their
  // (cached kernel) address. 64-byte aligned: a short routine then never
  // straddles a page, where the emulator splits its straight runs of code.
  ConsoleAddress place(const std::vector<u32>& words) {
    const ConsoleAddress address =
        memory.reserve(static_cast<u32>(words.size() * 4), 64, "test routine");
    write(address, words);
    return address;
  }
  void write(ConsoleAddress address, const std::vector<u32>& words) {
    for (u32 i = 0; i < words.size(); ++i) memory.write32(address + 4 * i, words[i]);
  }
  ConsoleAddress data(u32 size) { return memory.reserve(size, 16, "test data"); }

  model::Console console;
  model::Memory& memory = console.memory();
  model::Cpu& cpu = console.cpu();
};

}  // namespace cpu_test
