// The trace the load property compares sees what it must: a word of main
// memory, the picture on screen, a thread's wait, and leaves out exactly the
// masked words.
#include <gtest/gtest.h>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/game/game_trace.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "platform/memory_map.h"

namespace {

// Comes to 0x89000000, the address that the expected message below spells out.
constexpr ConsoleAddress kWord = platform::kMainMemory + 0x01000000;
constexpr ConsoleAddress kMaskedWord = kWord + 0x100;

// The trace takes a function, not a finished list, so that masks can be worked out from the
// console. Here the answer is always the same four bytes.
model::GameTrace::Masks maskedWord() {
  return [](model::Console&) {
    model::TraceMasks masks;
    masks.words.push_back({kMaskedWord, 4, "a test's clock word"});
    return masks;
  };
}

// A fixed text in place of a real description, so that the whole message can be compared exactly.
std::string describe(ConsoleAddress) { return "(test)"; }
std::string describeBlock(model::Console& console, ConsoleAddress address) { return console.memory().describe(address); }

TEST(GameTrace, NamesTheFirstDifferingWordAndLeavesOutTheMaskedOnes) {
  model::Console console;
  model::GameTrace first(maskedWord());
  console.memory().write32(kMaskedWord, 1);
  first.record(console, 1);
  console.memory().write32(kWord, 7);
  first.record(console, 2);

  model::GameTrace later(maskedWord());
  // Both traces are taken from one console, which still holds the 7 of the first trace's second
  // frame. Without this reset frame 1 would already differ.
  console.memory().write32(kWord, 0);
  console.memory().write32(kMaskedWord, 2);
  later.record(console, 1);
  // Frame 1 matches although the masked word was 1 then and is 2 now, so the first complaint is
  // the frame not yet recorded.
  EXPECT_EQ(model::firstTraceDifference(first, later, describe),
            "frame 2 (the 2. after the moment) never came; frames seen: 1");
  console.memory().write32(kWord, 8);
  console.memory().write32(kMaskedWord, 3);
  later.record(console, 2);
  // The masked word differs as well, 1 against 3, yet only 7 against 8 is named.
  EXPECT_EQ(model::firstTraceDifference(first, later, describe),
            "frame 2 (the 2. after the moment): main memory differs\n  0x89000000 (test): 0x00000007 then 0x00000008");

  // The counter-check: the same values for the unmasked word in both frames give an empty
  // difference, with the masked word still at 3.
  model::GameTrace same(maskedWord());
  console.memory().write32(kWord, 0);
  same.record(console, 1);
  console.memory().write32(kWord, 7);
  same.record(console, 2);
  EXPECT_EQ(model::firstTraceDifference(first, same, describe), "");
}

TEST(GameTrace, SeesThePictureAndTheThreads) {
  model::Console console;
  const auto none = [](model::Console&) { return model::TraceMasks{}; };
  console.display().setFrameBuffer(0, platform::kVideoMemory, 512, model::kPixel8888, 0);
  model::GameTrace first(none);
  first.record(console, 1);

  model::GameTrace picture(none);
  // The pixel at column 100, row 100: the buffer is 512 pixels wide at four bytes each, so the
  // offset is 4 * 51300 = 0x32190.
  console.memory().write32(platform::kVideoMemory + 4 * (100 * 512 + 100), 0x00ff00ff);
  picture.record(console, 1);
  EXPECT_NE(model::firstTraceDifference(first, picture, describe).find("the picture on screen differs"),
            std::string::npos);

  // Clears the pixel again, so that the picture can't be the difference found next.
  console.memory().write32(platform::kVideoMemory + 4 * (100 * 512 + 100), 0);
  // The thread is never started; its creation alone must show in the trace.
  console.scheduler().createThread("traced", 0x20, 0, [] { return 0; });
  model::GameTrace threads(none);
  threads.record(console, 1);
  // This part needs real descriptions. The lambda supplies the console, since a describer is given
  // only an address.
  const std::string difference = model::firstTraceDifference(
      first, threads, [&](ConsoleAddress address) { return describeBlock(console, address); });
  // Its record in kernel memory, and the list of threads.
  EXPECT_NE(difference.find("thread manager: thread records"), std::string::npos) << difference;
  EXPECT_NE(difference.find("thread \"traced\""), std::string::npos) << difference;
}

}  // namespace
