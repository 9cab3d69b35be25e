// A state file's checksum and saved words on the console model: the engine
// stamps every file it writes, and a load of a file damaged by one byte, or
// taken on another system (another continuation), or written by an engine
// that kept no sp of the saved call, is refused before anything is expanded,
// while a file written before checksums still loads.
#include <cstring>
#include <fstream>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/state_checksum.h"
#include "stick/state_image_check.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "platform/records.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;

u32 wordAt(const std::vector<u8>& b, std::size_t at) {
  u32 v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void setWord(std::vector<u8>& b, std::size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }

class StateIntegrity : public EngineScenario {
 protected:
  void writeSlot(char slot, const std::vector<u8>& bytes) {
    const auto folder = hostPath(statePath('u')).parent_path();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder / (std::string(kGameId) + "_" + slot + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(StateIntegrity, SavedFilesCarryAChecksumAndDamagedOnesNeverLoad) {
  boot();
  hold(kSaveU);
  settle();
  const std::vector<u8> good = readHostFile(statePath('u'));
  ASSERT_GT(good.size(), 0x200u);
  const auto& state = ambervale::engineState();
  EXPECT_EQ(wordAt(good, 0x80), ambervale::kChecksumMarker);
  EXPECT_EQ(wordAt(good, 0x84), ambervale::kChecksumVersion);
  EXPECT_EQ(wordAt(good, 0x24), state.hookContinuation);
  EXPECT_EQ(ambervale::checkStateImage(good.data(), static_cast<u32>(good.size()), state.hookContinuation),
            ambervale::ImageProblem::kNone);

  // The first block's first instruction is a literal run: its second byte is
  // a literal, so the block still decodes, into wrong memory.
  ASSERT_LT(good[0x100], 0x20);
  std::vector<u8> literal = good;
  literal[0x101] ^= 0x01;
  std::vector<u8> oldForeign = good;
  std::memset(oldForeign.data() + 0x80, 0, 0x20);
  setWord(oldForeign, 0x24, state.hookContinuation + 0x100);
  std::vector<u8> argument = good;
  setWord(argument, 0x1c, wordAt(argument, 0x1c) | 2);
  std::vector<u8> noMarker = good;
  setWord(noMarker, 0x80, 0);
  // As an engine wrote it that kept no sp of the saved call: its load could
  // not hand the saved caller its sp and registers back.
  std::vector<u8> noStack = good;
  setWord(noStack, 0xfc, 0);
  ambervale::stampChecksum(*reinterpret_cast<ambervale::StateImage*>(noStack.data()));
  writeSlot('d', literal);
  writeSlot('l', oldForeign);
  writeSlot('r', argument);
  writeSlot('c', noMarker);
  writeSlot('t', noStack);
  std::vector<u8> old = good;
  std::memset(old.data() + 0x80, 0, 0x20);
  writeSlot('x', old);

  const u32 hookSite = state.powerHookSite;
  const u32 hookWord = console().memory().read32(hookSite);
  const u32 suspends = console().power().suspendCount();
  for (const char slot : {'d', 'l', 'r', 'c', 't'}) {
    ASSERT_TRUE(fileExists(statePath(slot)));
    ambervale::pspLsLoadState(slot, 0);
    settle(1'000'000);
    EXPECT_EQ(console().power().suspendCount(), suspends) << "slot " << slot << " was loaded";
    EXPECT_EQ(console().memory().read32(hookSite), hookWord) << "slot " << slot;
    // The earlier engine's file is told apart from a damaged one.
    EXPECT_EQ(ambervale::pspLsGetLastResult(),
              slot == 't' ? ambervale::kOutcomeEarlierEngine : ambervale::kOutcomeDamagedStateFile)
        << "slot " << slot;
  }

  // A file from before checksums loads as before.
  EXPECT_GE(ambervale::pspLsLoadState('x', 0), 0);
  settle();
  EXPECT_EQ(console().power().suspendCount(), suspends + 1);
  EXPECT_EQ(console().memory().read32(0x8a000008), 0xffffffffu);
}

}  // namespace
}  // namespace engine_test
