// The longest state file: amberstate's verify and the engine's load agree on
// every length around the limit. Whole, sound images of exactly these
// lengths are built (their blocks hand-encoded to the byte) with the saved
// words of a real save, so that only the length decides.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine_fixture.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "stick/state_checksum.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "tools/amberstate/state_tool.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
// Level-1 block instructions: a literal run of up to 32 bytes, a short match
// of 3 to 8 bytes (2 bytes long), a long match of 9 to 264 (3 bytes long).
constexpr u64 kLiteralRun = 32;
constexpr u64 kLongestMatch = 264;
constexpr u64 kShortestLongMatch = 9;
constexpr u64 kShortestMatch = 3;
constexpr u64 kImpossible = ~0ull;

// The length of a block of `literals` literal bytes followed by distance-1
// matches up to `expanded` bytes, as encodeBlock writes it.
u64 encodedLength(u64 literals, u64 expanded) {
  if (literals == 0 || literals > expanded) return kImpossible;
  const u64 m = expanded - literals;
  const u64 full = m / kLongestMatch;
  const u64 rest = m % kLongestMatch;
  u64 matches = 3 * full;
  if (rest >= kShortestLongMatch) {
    matches += 3;
  } else if (rest >= kShortestMatch) {
    matches += 2;
  } else if (rest > 0) {
    if (full == 0) return kImpossible;
    matches += 2;  // the last long match gives up 3 bytes to a short one
  }
  return literals + (literals + kLiteralRun - 1) / kLiteralRun + matches;
}

void encodeBlock(u64 literals, u64 expanded, std::vector<u8>& out, u32 seed) {
  u32 state = seed;
  for (u64 left = literals; left > 0;) {
    const u64 run = left < kLiteralRun ? left : kLiteralRun;
    out.push_back(static_cast<u8>(run - 1));
    for (u64 i = 0; i < run; ++i) {
      state = state * 1664525u + 1013904223u;
      out.push_back(static_cast<u8>(state >> 24));
    }
    left -= run;
  }
  auto longMatch = [&](u64 length) {
    out.push_back(0xe0);
    out.push_back(static_cast<u8>(length - kShortestLongMatch));
    out.push_back(0);
  };
  auto shortMatch = [&](u64 length) {
    out.push_back(static_cast<u8>((length - 2) << 5));
    out.push_back(0);
  };
  const u64 m = expanded - literals;
  u64 full = m / kLongestMatch;
  const u64 rest = m % kLongestMatch;
  const bool borrow = rest > 0 && rest < kShortestMatch;
  if (borrow) --full;
  for (u64 i = 0; i < full; ++i) longMatch(kLongestMatch);
  if (borrow) {
    longMatch(kLongestMatch + rest - kShortestMatch);
    shortMatch(kShortestMatch);
  } else if (rest >= kShortestLongMatch) {
    longMatch(rest);
  } else if (rest > 0) {
    shortMatch(rest);
  }
}

// The literal count that makes a block of `expanded` bytes exactly `length`
// long, or 0 when none does.
u64 literalsFor(u64 length, u64 expanded) {
  const double perLiteral = 33.0 / 32.0 - 3.0 / kLongestMatch;
  const double estimate = (static_cast<double>(length) - 3.0 * static_cast<double>(expanded) / kLongestMatch) /
                          perLiteral;
  const u64 centre = estimate < 1 ? 1 : static_cast<u64>(estimate);
  for (u64 n = centre > 4096 ? centre - 4096 : 1; n < centre + 4096; ++n) {
    if (encodedLength(n, expanded) == length) return n;
  }
  return 0;
}

// A whole image of exactly `length` bytes with `header`'s saved words.
std::vector<u8> imageOfLength(u32 length, const ambervale::StateImage& saved) {
  for (u32 block2 = 60000; block2 < 61000; ++block2) {
    const u32 alignedBlock1 = length - block2 - 0x110;
    if (alignedBlock1 % 16 != 0) continue;
    const u64 literals2 = literalsFor(block2, ambervale::kBlock2SourceBytes);
    if (literals2 == 0) continue;
    for (u32 block1 = alignedBlock1; block1 < alignedBlock1 + 16; ++block1) {
      const u64 literals1 = literalsFor(block1, ambervale::kBlock1SourceBytes);
      if (literals1 == 0) continue;
      ambervale::StateImage header = saved;
      header.block1Length = block1;
      header.block2Offset = ambervale::suspend::block2OffsetFor(block1);
      header.block2Length = block2;
      std::vector<u8> image(sizeof header);
      encodeBlock(literals1, ambervale::kBlock1SourceBytes, image, 1);
      image.resize(header.block2Offset, 0);
      encodeBlock(literals2, ambervale::kBlock2SourceBytes, image, 2);
      std::memcpy(image.data(), &header, sizeof header);
      ambervale::stampChecksum(*reinterpret_cast<ambervale::StateImage*>(image.data()));
      return image;
    }
  }
  return {};
}

using LongestState = EngineScenario;

TEST_F(LongestState, VerifyAndTheEngineAgreeOnEveryLengthAroundTheLimit) {
  boot();
  hold(kSaveU);
  settle();
  const std::vector<u8> real = readHostFile(statePath('u'));
  ASSERT_GT(real.size(), sizeof(ambervale::StateImage));
  ambervale::StateImage saved{};
  std::memcpy(&saved, real.data(), sizeof saved);
  char continuation[16];
  std::snprintf(continuation, sizeof continuation, "0x%08x", ambervale::engineState().hookContinuation);
  // A suspend that leaves the hooked function out: a file the engine takes
  // ends as a refused suspend, one it refuses as damaged, and no image is
  // ever expanded over memory.
  console().power().setHookableFunction(0, 0);

  struct Case {
    u32 length;
    bool loads;
  };
  const Case cases[] = {
      {ambervale::kLongestLoadableFile - 1, true},
      {ambervale::kLongestLoadableFile, true},
      {ambervale::kLongestLoadableFile + 1, false},
      {ambervale::kStateFileReadLimit, false},
  };
  const std::string file = (hostPath(statePath('u')).parent_path() / (std::string(kGameId) + "_t.bin")).string();
  for (const Case& c : cases) {
    const std::string what = "a file of " + std::to_string(c.length) + " bytes";
    const std::vector<u8> image = imageOfLength(c.length, saved);
    ASSERT_EQ(image.size(), c.length) << what;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    std::ostringstream out;
    std::ostringstream err;
    const int verified = amberstate::run({"verify", file, continuation}, out, err);
    EXPECT_EQ(verified == 0, c.loads) << what << ": " << out.str() << err.str();

    EXPECT_GE(ambervale::pspLsLoadState('t', 0), 0) << what;
    settle();
    const s32 outcome = ambervale::pspLsGetLastResult();
    EXPECT_EQ(outcome, c.loads ? ambervale::kOutcomeSuspendRefused : ambervale::kOutcomeDamagedStateFile) << what;
  }
}

}  // namespace
}  // namespace engine_test
