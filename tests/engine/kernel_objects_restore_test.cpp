// A load brings the kernel's threads and semaphores back as they were at the
// save, as on the console, whose kernel keeps their records in the memory a
// state holds: what was made after the save is gone, what was deleted after
// it is back, counts are as saved, and an emulated thread goes on from the
// registers it had at the save, not from those of the moment before the load.
// Driven through a real save and load of the engine on the console model.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "model/kernel/console_modules.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_records.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "tests/model/cpu/mips_assembler.h"

namespace engine_test {
namespace {

using namespace cpu_test::mips;

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;
constexpr s32 kCounterPriority = 40;
constexpr u32 kCounterDelayUs = 1000;
constexpr u32 kPage = 0x1000;

// A counting thread in machine code. Its argument block holds the address of
// two words: every round it adds one to s0, a register it keeps across its
// kernel calls, and one to the first word in memory, stores s0 into the
// second, and sleeps a millisecond. The two words agree as long as the thread
// goes on with the registers that belong to its memory. `delay` is the call
// it sleeps in (sceKernelDelayThread, or a service's).
std::vector<u32> counterCode(CodeAddress delay) {
  return {
      lw(s1, 0, a1),  // the words
      move(s0, zero),
      // loop:
      addiu(s0, s0, 1),
      lw(t0, 0, s1),
      addiu(t0, t0, 1),
      sw(t0, 0, s1),
      sw(s0, 4, s1),
      lui(t9, high(delay)),
      ori(t9, t9, low(delay)),
      lui(a0, high(kCounterDelayUs)),
      jalr(t9),
      ori(a0, a0, low(kCounterDelayUs)),
      beq(zero, zero, -11),  // to loop
      nop,
  };
}

// A service of the model's own that emulated code calls: it waits a
// millisecond and answers 0. Its call goes on in host code after the wait, so
// a restore can only keep a thread in it where it stood.
u32 serviceThatWaits(u32) {
  model::Scheduler& s = model::Console::current().scheduler();
  model::ModelWait wait;
  wait.what = "a test service";
  wait.until = s.now() + kCounterDelayUs;
  s.wait(wait, "a test service");
  return 0;
}

class KernelObjectsAcrossALoad : public EngineScenario {
 protected:
  void SetUp() override {
    boot();
    // Pages of their own: the emulator keeps translated code per page, and
    // stores into a page that holds code it translated cost it dearly.
    code_ = placeCode(counterCode(platform::codeAddressOf<&sceKernelDelayThread>()));
    serviceCode_ = placeCode(counterCode(platform::codeAddressOf<&serviceThatWaits>()));
    model::powerFunctionObserver() = [this] {
      if (!loading_ && words_.count("counter") != 0) memoryWordAtSave_ = inMemory("counter");
    };
  }

  void TearDown() override {
    model::powerFunctionObserver() = nullptr;
    EngineScenario::TearDown();
  }

  CodeAddress placeCode(const std::vector<u32>& code) {
    const CodeAddress at = console().memory().reserve(kPage, kPage, "test: counting thread");
    for (u32 i = 0; i < code.size(); ++i) console().memory().write32(at + 4 * i, code[i]);
    return at;
  }

  // A counting thread with its own two words.
  SceUID startCounter(const std::string& name, bool inService = false) {
    const ConsoleAddress words = console().memory().reserve(8, 16, "test: a counter's words");
    console().memory().write32(words, 0);
    console().memory().write32(words + 4, 0);
    words_[name] = words;
    model::Scheduler& s = console().scheduler();
    const SceUID thread = s.createEmulatedThread(name.c_str(), inService ? serviceCode_ : code_, kCounterPriority,
                                                 0x1000, 0, "test " + name);
    EXPECT_GT(thread, 0);
    EXPECT_EQ(s.startThread(thread, sizeof words, &words), 0);
    return thread;
  }
  u32 inMemory(const std::string& name) { return console().memory().read32(words_[name]); }
  u32 inRegister(const std::string& name) { return console().memory().read32(words_[name] + 4); }

  void save() {
    hold(kSaveU);
    settle();
    ASSERT_TRUE(fileExists(statePath('u')));
  }
  void load() {
    loading_ = true;
    hold(kLoadU);
    settle();
  }

  CodeAddress code_ = 0;
  CodeAddress serviceCode_ = 0;
  std::map<std::string, ConsoleAddress> words_;
  bool loading_ = false;
  u32 memoryWordAtSave_ = 0;
};

TEST_F(KernelObjectsAcrossALoad, ThreadsAndSemaphoresMadeAfterTheSaveAreGoneAfterTheLoad) {
  model::Scheduler& s = console().scheduler();
  const SceUID counted = sceKernelCreateSema("counted", 0, 1, 10, nullptr);
  ASSERT_GT(counted, 0);
  // Host code that waits in one place at the save and at the load is kept.
  const SceUID steadySema = sceKernelCreateSema("steady", 0, 0, 1, nullptr);
  bool steadyWoke = false;
  const SceUID steady = s.createThread("steady", 30, 0, [&, steadySema] {
    sceKernelWaitSema(steadySema, 1, nullptr);
    steadyWoke = true;
    return 0;
  });
  ASSERT_EQ(s.startThread(steady), 0);
  settle(10'000);
  save();
  // Its wake-up count and priority change after the save.
  ASSERT_EQ(sceKernelWakeupThread(steady), 0);
  ASSERT_EQ(sceKernelChangeThreadPriority(steady, 31), 0);
  ASSERT_EQ(s.thread(steady)->wakeupCount, 1);

  const SceUID madeSema = sceKernelCreateSema("made after", 0, 0, 1, nullptr);
  ASSERT_GT(madeSema, 0);
  bool madeThreadWoke = false;
  const SceUID madeThread = s.createThread("made after", 30, 0, [&, madeSema] {
    sceKernelWaitSema(madeSema, 1, nullptr);
    madeThreadWoke = true;
    return 0;
  });
  ASSERT_EQ(s.startThread(madeThread), 0);
  ASSERT_EQ(sceKernelSignalSema(counted, 2), 0);
  settle(100'000);
  ASSERT_EQ(s.semaphoreCount(counted), 3);

  load();
  EXPECT_EQ(s.findThread("made after"), model::error::kUnknownThread) << s.describeThreads();
  EXPECT_FALSE(s.thread(madeThread).has_value());
  EXPECT_EQ(s.findSemaphore("made after"), model::error::kUnknownSemaphore);
  EXPECT_EQ(sceKernelSignalSema(madeSema, 1), model::error::kUnknownSemaphore);
  EXPECT_EQ(s.semaphoreCount(counted), 1) << "the count as it was at the save";
  settle(100'000);
  EXPECT_FALSE(madeThreadWoke);
  EXPECT_FALSE(steadyWoke);
  EXPECT_EQ(s.thread(steady)->wakeupCount, 0);
  EXPECT_EQ(s.thread(steady)->priority, 30);
  ASSERT_EQ(sceKernelSignalSema(steadySema, 1), 0);
  settle(10'000);
  EXPECT_TRUE(steadyWoke);
}

TEST_F(KernelObjectsAcrossALoad, AThreadGoneAfterTheSaveIsBackAfterTheLoad) {
  model::Scheduler& s = console().scheduler();
  const SceUID gone = startCounter("gone after");
  const SceUID goneSema = sceKernelCreateSema("gone after", 0, 2, 5, nullptr);
  settle(100'000);
  save();
  ASSERT_EQ(sceKernelDeleteSema(goneSema), 0);
  ASSERT_EQ(s.terminateDeleteThread(gone), 0);
  settle(100'000);
  const u32 stoppedAt = inMemory("gone after");
  settle(100'000);
  ASSERT_EQ(inMemory("gone after"), stoppedAt);

  load();
  EXPECT_EQ(s.findSemaphore("gone after"), goneSema);
  EXPECT_EQ(s.semaphoreCount(goneSema), 2);
  ASSERT_EQ(s.findThread("gone after"), gone) << s.describeThreads();
  const u32 afterLoad = inMemory("gone after");
  settle(100'000);
  // It counts on, from the saved moment, with the registers of that moment.
  EXPECT_GT(inMemory("gone after"), afterLoad);
  EXPECT_EQ(inRegister("gone after"), inMemory("gone after"));
}

TEST_F(KernelObjectsAcrossALoad, ARegisterHeldCountMadeAfterTheSaveIsGoneAfterTheLoad) {
  startCounter("counter");
  settle(200'000);
  save();
  const u32 atSave = memoryWordAtSave_;
  ASSERT_GT(atSave, 0u);
  settle(1'000'000);
  const u32 beforeLoad = inRegister("counter");
  ASSERT_GT(beforeLoad, atSave + 500);
  ASSERT_EQ(inRegister("counter"), inMemory("counter"));

  load();
  // Memory went back to the save's count, and so did the register: the two
  // agree, and both count on from the saved moment, not from the load's.
  EXPECT_EQ(inRegister("counter"), inMemory("counter"));
  EXPECT_LT(inRegister("counter"), beforeLoad);
  settle(100'000);
  EXPECT_EQ(inRegister("counter"), inMemory("counter"));
}

// The same count in a thread that waits in a call whose host code goes on
// after the wait: the thread stays where it stood, and its code goes on with
// the saved registers once the call returns.
TEST_F(KernelObjectsAcrossALoad, ARegisterHeldCountMadeAfterTheSaveInACallOfHostCodeIsGoneAfterTheLoad) {
  startCounter("counter", true);
  settle(200'000);
  save();
  settle(500'000);
  const u32 beforeLoad = inRegister("counter");
  ASSERT_GT(beforeLoad, memoryWordAtSave_ + 200);

  load();
  settle(10'000);
  EXPECT_EQ(inRegister("counter"), inMemory("counter"));
  EXPECT_LT(inRegister("counter"), beforeLoad);
}

// Host code cannot be brought back to another place than the one it holds:
// a host-code thread that waited elsewhere at the save, or is gone since,
// ends the run at the load, named.
using KernelObjectsAcrossALoadDeathTest = KernelObjectsAcrossALoad;

TEST_F(KernelObjectsAcrossALoadDeathTest, HostCodeElsewhereOrGoneAfterTheSaveEndsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  model::Scheduler& s = console().scheduler();
  const SceUID first = sceKernelCreateSema("first", 0, 0, 1, nullptr);
  const SceUID wanderer = s.createThread("wanderer", 30, 0, [first] {
    sceKernelWaitSema(first, 1, nullptr);
    return sceKernelSleepThread();
  });
  ASSERT_EQ(s.startThread(wanderer), 0);
  settle(10'000);
  save();
  ASSERT_EQ(sceKernelSignalSema(first, 1), 0);
  settle(10'000);
  EXPECT_DEATH(load(),
               "the thread \"wanderer\" \\(host code\\) was waiting in sceKernelWaitSema .* at the save but "
               "is waiting in sceKernelSleepThread");
  ASSERT_EQ(s.terminateDeleteThread(wanderer), 0);
  EXPECT_DEATH(load(), "the thread \"wanderer\" \\(host code\\) was waiting in sceKernelWaitSema .* and is gone");
}

// Restored records are checked before anything is taken from them: a root
// of another layout or a record that is not the one its id names ends the
// run, named.
TEST_F(KernelObjectsAcrossALoadDeathTest, ARestoredRecordThatDoesNotCheckOutEndsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  startCounter("counter");
  settle(10'000);
  save();
  const ConsoleAddress counterRecord = model::recordOf(console().scheduler().findThread("counter"));
  const struct {
    ConsoleAddress word;
    u32 added;
    const char* named;
  } cases[] = {
      {model::kThreadManRoot + static_cast<u32>(offsetof(model::ThreadManRootRecord, version)), 1,
       "no thread manager of this layout at 0x88200000"},
      // The id then names an address 32 bytes on, not its record's.
      {counterRecord + static_cast<u32>(offsetof(model::ThreadRecord, id)), 1u << 10,
       "the restored thread record at 0x[0-9a-f]+ is no thread's"},
  };
  for (const auto& c : cases) {
    // Spoilt in the restored memory, before the power service goes on.
    model::powerFunctionObserver() = [this, word = c.word, added = c.added] {
      if (loading_) console().memory().write32(word, console().memory().read32(word) + added);
    };
    EXPECT_DEATH(load(), c.named);
  }
}

// An emulated thread that waits at the load in a function whose frame is laid
// out unlike the one it waited in at the save goes on in the saved one, with
// that one's registers: nothing depends on the two frames matching.
std::vector<u32> twoFrameCode(ConsoleAddress at) {
  const CodeAddress delay = platform::codeAddressOf<&sceKernelDelayThread>();
  // The words: +0 which function waits (1 or 2), +4 the rounds it counted,
  // +8 the phase the test asks for (1 or 2). Each function keeps the words'
  // address in s1 and its return in its own frame slot.
  auto waitIn = [&](u32 which, s32 frame, s32 raSlot, s32 s1Slot) {
    return std::vector<u32>{
        addiu(sp, sp, -frame), sw(ra, raSlot, sp), sw(s1, s1Slot, sp),
        addiu(t0, zero, static_cast<s32>(which)), sw(t0, 0, s1),
        lui(t9, high(delay)), ori(t9, t9, low(delay)), jalr(t9), addiu(a0, zero, kCounterDelayUs),
        lw(s1, s1Slot, sp), lw(ra, raSlot, sp), jr(ra), addiu(sp, sp, frame),
    };
  };
  const std::vector<u32> first = waitIn(1, 16, 4, 8);
  const std::vector<u32> second = waitIn(2, 96, 88, 20);
  constexpr u32 kFirstAt = 16;  // the words of the loop, padded
  const CodeAddress firstAt = at + 4 * kFirstAt;
  const CodeAddress secondAt = firstAt + 4 * static_cast<u32>(first.size());
  std::vector<u32> code = {
      lw(s1, 0, a1),
      // loop: count a round, then wait in the function the phase names.
      lw(t0, 4, s1), addiu(t0, t0, 1), sw(t0, 4, s1),
      lw(t1, 8, s1), addiu(t2, zero, 2),
      beq(t1, t2, 5), nop,
      // phase 1
      jal(firstAt), nop,
      beq(zero, zero, -10), nop,
      // phase 2
      jal(secondAt), nop,
      beq(zero, zero, -14), nop,
  };
  code.resize(kFirstAt);
  code.insert(code.end(), first.begin(), first.end());
  code.insert(code.end(), second.begin(), second.end());
  return code;
}

TEST_F(KernelObjectsAcrossALoad, AWaitInAFrameLaidOutOtherwiseAfterTheSaveDoesNotBreakTheLoad) {
  model::Memory& memory = console().memory();
  const ConsoleAddress at = memory.reserve(kPage, kPage, "test: a thread of two frames");
  const std::vector<u32> code = twoFrameCode(at);
  for (u32 i = 0; i < code.size(); ++i) memory.write32(at + 4 * i, code[i]);
  const ConsoleAddress words = memory.reserve(12, 16, "test: the two frames' words");
  memory.write32(words, 0);
  memory.write32(words + 4, 0);
  memory.write32(words + 8, 1);
  model::Scheduler& s = console().scheduler();
  const SceUID thread = s.createEmulatedThread("two frames", at, kCounterPriority, 0x1000, 0, "test two frames");
  ASSERT_EQ(s.startThread(thread, sizeof words, &words), 0);
  settle(100'000);
  ASSERT_EQ(memory.read32(words), 1u);
  save();
  memory.write32(words + 8, 2);
  settle(100'000);
  ASSERT_EQ(memory.read32(words), 2u);
  const u32 roundsBeforeLoad = memory.read32(words + 4);

  load();
  // Back in the first function, counting on from the save's rounds.
  EXPECT_EQ(memory.read32(words + 8), 1u);
  EXPECT_EQ(memory.read32(words), 1u);
  const u32 rounds = memory.read32(words + 4);
  EXPECT_LT(rounds, roundsBeforeLoad);
  settle(100'000);
  EXPECT_EQ(memory.read32(words), 1u);
  EXPECT_GT(memory.read32(words + 4), rounds);
  EXPECT_TRUE(s.thread(thread).has_value()) << s.describeThreads();
}

}  // namespace
}  // namespace engine_test
