// The scratchpad across a save and a load, as the console's power service
// keeps it: copied into its resume area after the hooked function and put
// back at the resume. A save leaves the game's scratchpad as it was; a state
// image holds main memory, which the resume area lies in, but the copy is
// made after the image was taken, so a load brings back the scratchpad of the
// moment the load was asked for, not the saved moment's.
#include "engine/engine.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/kernel/power.h"
#include "model/memory/memory.h"
#include "platform/memory_map.h"

namespace engine_test {
namespace {

// A word the game keeps in the scratchpad, near its end.
constexpr ConsoleAddress kGameWord = platform::kScratchpad + platform::kScratchpadSize - 16;

using ScratchpadAcrossStates = EngineScenario;

TEST_F(ScratchpadAcrossStates, AGameWordInTheScratchpadAcrossASaveAndALoad) {
  boot();
  model::Memory& memory = console().memory();
  memory.write32(kGameWord, 0x5a5a0001);
  ASSERT_EQ(ambervale::pspLsSaveState('u', 0), 0);
  settle();
  ASSERT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  EXPECT_EQ(memory.read32(kGameWord), 0x5a5a0001u) << "the save leaves it as it was";
  EXPECT_EQ(memory.read32(console().power().scratchpadResumeArea() + platform::kScratchpadSize - 16), 0x5a5a0001u);

  memory.write32(kGameWord, 0x5a5a0002);
  ASSERT_EQ(ambervale::pspLsLoadState('u', 0), 0);
  settle();
  ASSERT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeLoaded);
  EXPECT_EQ(memory.read32(0x8a000008), 0xffffffffu) << "restored";
  EXPECT_EQ(memory.read32(kGameWord), 0x5a5a0002u) << "the load-time word, not the saved one";
}

}  // namespace
}  // namespace engine_test
