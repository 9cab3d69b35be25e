// Machine code on the emulated CPU over the model's own memory.
#include "platform/memory_map.h"
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using platform::codeAddressOf;

// Runs short hand-assembled routines through callCode and compares the returned v0, the model's
// memory and the CPU's counters with values worked out by hand. Host writes, emulated loads and
// stores and instruction fetches all meet in the fixture console's one memory. Two tests also go
// back from emulated code into host functions: one rewrites a routine while an emulated call is
// still active, the other shows what the instruction count leaves out. The rewriting function
// takes its inputs from file-level variables, so a test must set them before the call.
TEST_F(CpuTest, ARoutineAddsItsTwoArguments) {
  const ConsoleAddress add = place({jr(ra), addu(v0, a0, a1)});
  EXPECT_EQ(callCode(add, 40u, 2u), 42u);
  // 0xffffffff + 3 wraps to 2: addu drops the carry and raises no exception.
  EXPECT_EQ(callCode(add, 0xffffffffu, 3u), 2u);
}

// fill(base, n): base[i] = n - i for i < n.
const std::vector<u32> kFill = {
    sw(a1, 0, a0), addiu(a1, a1, -1), bne(a1, zero, -3), addiu(a0, a0, 4),
    jr(ra), nop,
};
// sum(base, n): base[0] + ... + base[n - 1].
const std::vector<u32> kSum = {
    move(v0, zero),
    lw(t0, 0, a0), addiu(a1, a1, -1), addu(v0, v0, t0), bne(a1, zero, -4), addiu(a0, a0, 4),
    jr(ra), nop,
};

// Every segment view of a physical address: kernel cached and uncached, user
// and uncached user.
std::vector<ConsoleAddress> viewsOf(ConsoleAddress address) {
  // Stripping the segment bits first makes the four results the same whichever view the address
  // came in.
  const u32 physical = address & platform::kPhysicalMask;
  return {physical | platform::kKernelSegmentBit, physical | platform::kKernelUncachedBits, physical,
          physical | platform::kUserUncachedBit};
}

TEST_F(CpuTest, StoresOfALoopAreSeenThroughEveryView) {
  constexpr u32 kWords = 16;
  const ConsoleAddress fill = place(kFill);
  const ConsoleAddress sum = place(kSum);
  // Kernel data in main memory, and video memory.
  for (ConsoleAddress buffer : {data(kWords * 4), platform::kVideoMemory + 0x180000}) {
    for (ConsoleAddress writeView : viewsOf(buffer)) {
      SCOPED_TRACE(::testing::Message() << std::hex << "written through 0x" << writeView);
      // Cleared for each write view, since the words of the previous fill would otherwise satisfy
      // the checks even if these stores went elsewhere.
      for (u32 i = 0; i < kWords; ++i) memory.write32(buffer + 4 * i, 0);
      // Both routines count down before they test, so the count must be at least 1; a count of 0
      // would wrap to 0xffffffff and keep looping.
      callCode(fill, writeView, kWords);
      for (ConsoleAddress readView : viewsOf(buffer)) {
        EXPECT_EQ(memory.read32(readView), kWords);
        EXPECT_EQ(memory.read32(readView + 4 * (kWords - 1)), 1u);
        // The buffer holds 16, 15 ... 1, so the sum is 16 * 17 / 2 = 136.
        EXPECT_EQ(callCode(sum, readView, kWords), kWords * (kWords + 1) / 2);
      }
    }
  }
}

TEST_F(CpuTest, CodeRunsThroughTheUserAndUncachedKernelViews) {
  const ConsoleAddress add = place({jr(ra), addu(v0, a0, a1)});
  // The uncached user view is left out because code does not run from it.
  for (ConsoleAddress view : {add & platform::kPhysicalMask, (add & platform::kPhysicalMask) |
                                                                  platform::kKernelUncachedBits}) {
    EXPECT_EQ(callCode(view, 3u, 4u), 7u);
  }
}

TEST_F(CpuTest, HostWordsWrittenBetweenCallsAreRunByTheNextCall) {
  const ConsoleAddress routine = place({jr(ra), addiu(v0, zero, 1)});
  EXPECT_EQ(callCode(routine), 1u);
  // The second word is the delay slot of jr and sets the result, so this one store changes 1 to 2.
  // No invalidation follows: the next call from the host has to notice the new word by itself.
  memory.write32(routine + 4, addiu(v0, zero, 2));
  EXPECT_EQ(callCode(routine), 2u);
}

// rewriteAndCall() rewrites the routine, invalidates as the case says and
// calls it again, all inside an emulated call that ran it before.
ConsoleAddress rewritten = 0;
// True drops the whole instruction cache, false only the 8 bytes of the routine.
bool wholeCache = false;
u32 rewriteAndCall() {
  model::Console& console = model::Console::current();
  console.memory().write32(rewritten + 4, addiu(v0, zero, 20));
  if (wholeCache) {
    console.cpu().invalidateInstructionCache();
  } else {
    console.cpu().invalidateInstructionRange(rewritten, 8);
  }
  return callCode(rewritten);
}

TEST_F(CpuTest, InvalidatedWordsRunInANestedCall) {
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole cache" : "range");
    wholeCache = whole;
    // A fresh routine for each case, so that the second case starts from 10 again and not from the
    // rewritten 20.
    rewritten = place({jr(ra), addiu(v0, zero, 10)});
    const ConsoleAddress caller = place({
        addiu(sp, sp, -16), sw(ra, 4, sp), sw(s0, 8, sp),
        jal(rewritten), nop, move(s0, v0),
        jal(codeAddressOf<&rewriteAndCall>()), nop, addu(v0, v0, s0),
        lw(s0, 8, sp), lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
    });
    // The first run's 10 waits in s0 and the nested run adds 20. A stale translation in the nested
    // run would give 10 + 10 = 20.
    EXPECT_EQ(callCode(caller), 30u);
  }
}

TEST_F(CpuTest, EmulatedCodeReadsTheMemoryCardRegister) {
  // The load sits in the delay slot of jr, so v0 is filled before control is back at the caller.
  const ConsoleAddress read = place({
      lui(t0, high(platform::kMemoryCardRegister)), jr(ra),
      lw(v0, static_cast<s32>(low(platform::kMemoryCardRegister)), t0),
  });
  memory.setMemoryCardRegister(0x1234);
  // Taken after the register is set, so that only the routine's own load lies between the two
  // counts.
  const u32 before = memory.memoryCardRegisterReads();
  EXPECT_EQ(callCode(read), 0x1234u);
  EXPECT_EQ(memory.memoryCardRegisterReads(), before + 1);
}

u32 doubled(u32 value) { return 2 * value; }

TEST_F(CpuTest, ExactInstructionCounts) {
  // Delay slots count like other instructions, on the last pass too: the loops give 1 + 300 + 2 =
  // 303 and 1 + 400 + 2 = 403.
  const struct {
    const char* name;
    std::vector<u32> words;
    u64 executed;
    bool watch;
  } cases[] = {
      {"a loop of 100", {addiu(t0, zero, 100), addiu(t0, t0, -1), bne(t0, zero, -2), addiu(v0, v0, 1),
                         jr(ra), nop},
       1 + 100 * 3 + 2, false},
      // The watch steps over the mfc0 in the middle of the loop's block.
      {"a watched loop", {addiu(t0, zero, 100), mfc0(t5, kConfig), addiu(t0, t0, -1),
                          bne(t0, zero, -3), addiu(v0, v0, 1), jr(ra), nop},
       1 + 100 * 4 + 2, true},
      // Neither the host function nor its stub counts.
      {"a host call", {addiu(sp, sp, -16), sw(ra, 4, sp), jal(codeAddressOf<&doubled>()),
                       nop, lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16)},
       7, false},
  };
  cpu.countInstructions(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.watch) cpu.setConfigRegister(0x480);
    const ConsoleAddress routine = place(c.words);
    cpu.resetInstructionCount();
    // The 5 matters only to the host call, which passes it on to doubled() in a0; the loops do not
    // read it.
    callCode(routine, 5u);
    EXPECT_EQ(cpu.instructionCount(), c.executed);
    // A second run goes through blocks translated already.
    cpu.resetInstructionCount();
    callCode(routine, 5u);
    EXPECT_EQ(cpu.instructionCount(), c.executed);
  }
  cpu.countInstructions(false);
  // The last case left a count of 7, so without this reset the 0 below would not show that
  // counting is off.
  cpu.resetInstructionCount();
  callCode(place(cases[0].words));
  EXPECT_EQ(cpu.instructionCount(), 0u);
}

// Records what the observer hears, in order.
struct Traffic : model::Cpu::MemoryObserver {
  struct Access {
    char kind;  // 'f' fetched, 'l' loaded, 's' stored
    ConsoleAddress address;
    u32 bytes;
    bool operator==(const Access&) const = default;
  };
  std::vector<Access> seen;
  void fetched(ConsoleAddress address, u32 bytes) override { seen.push_back({'f', address, bytes}); }
  void loaded(ConsoleAddress address, u32 bytes) override { seen.push_back({'l', address, bytes}); }
  void stored(ConsoleAddress address, u32 bytes) override { seen.push_back({'s', address, bytes}); }
};

TEST_F(CpuTest, TheMemoryObserverHearsEveryFetchLoadAndStoreWithItsAddress) {
  const ConsoleAddress buffer = data(16);
  // fill(base, 2) writes two words, sum reads them back; each straight run of
  // code is heard before it runs, as the emulator translated it.
  const ConsoleAddress fill = place(kFill);
  const ConsoleAddress sum = place(kSum);
  Traffic traffic;
  cpu.setMemoryObserver(&traffic);
  callCode(fill, buffer, 2u);
  callCode(sum, buffer, 2u);
  cpu.setMemoryObserver(nullptr);
  using A = Traffic::Access;
  const std::vector<A> expected = {
      {'f', fill, 16}, {'s', buffer, 4}, {'f', fill, 16}, {'s', buffer + 4, 4}, {'f', fill + 16, 8},
      {'f', sum, 24}, {'l', buffer, 4}, {'f', sum + 4, 20}, {'l', buffer + 4, 4}, {'f', sum + 24, 8},
  };
  EXPECT_EQ(traffic.seen, expected);
  // Off again: nothing more is heard.
  traffic.seen.clear();
  callCode(sum, buffer, 2u);
  EXPECT_TRUE(traffic.seen.empty());
}

}  // namespace
}  // namespace cpu_test
