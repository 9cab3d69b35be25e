// Freezing and thawing the game, holding its user threads, and the reset.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "menu/core/game_freeze.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"
#include "platform/kernel.h"

namespace core_test {
namespace {

// Runs the game freeze, the hold of user threads and the game reset on a modelled console, then
// checks thread states, card traffic and title launches. A test boots the console, spawns sleeping
// threads, lets them run a little and makes the calls under test from a console thread where they
// depend on the caller. The recorded boot threads decide what the freeze leaves running, so the
// recording has to come after the boot worker is spawned and before the game's threads are.
class Freeze : public CoreTest {
 protected:
  void SetUp() override { boot(); }

  // The body sleeps in an endless loop, so the thread stays alive and its suspended state can be
  // read at any later moment. The return is never reached and only gives the lambda its result
  // type.
  SceUID spawn(const std::string& name, u32 attribute = 0) {
    const SceUID id = console().scheduler().createThread(name, 0x28, attribute, [] {
      for (;;) sceKernelDelayThread(1000);
      return 0;
    });
    console().scheduler().startThread(id);
    return id;
  }
  // What the start entry records: every thread that exists now.
  void recordBootThreads() {
    s32 count = 0;
    console().scheduler().idList(platform::kIdListThreads, core().bootThreads, 64, &count);
    core().bootThreadCount = count;
  }
  u32 registerReads() { return console().memory().memoryCardRegisterReads(); }
};

TEST_F(Freeze, SuspendsTheGameOnlyAndThawsWhatItSuspended) {
  const SceUID bootWorker = spawn("boot_worker");
  recordBootThreads();
  const SceUID gameA = spawn("game_a", platform::kThreadAttrUser);
  const SceUID gameB = spawn("game_b");
  const SceUID heldElsewhere = spawn("held_elsewhere");
  // Gives the new threads time to start and settle into their sleep loops before anything is
  // suspended.
  console().runFor(5000);
  console().scheduler().suspendThread(heldElsewhere);

  // No call is expected to return -9, so a call that never ran fails its check below.
  s32 first = -9, second = -9, thawed = -9, again = -9;
  bool frozenMeanwhile = false;
  inThread([&] {
    first = velmora::freezeGame();
    // Looked at from inside the freeze, since the thaw undoes it before inThread returns. The
    // calling thread must stay running itself, or it could never reach the thaw.
    frozenMeanwhile = suspended(gameA) && suspended(gameB) && !suspended(bootWorker) &&
                      !suspended(sceKernelGetThreadId());
    // A freeze while frozen and a thaw with nothing frozen both answer 1 instead of 0 and change
    // nothing.
    second = velmora::freezeGame();
    thawed = velmora::thawGame();
    again = velmora::thawGame();
  });
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(frozenMeanwhile);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(thawed, 0);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(console().io().callCount(model::IoCall::Devctl, "mscmhc0:"), 1u)
      << "the second freeze waited for nothing";
  EXPECT_EQ(registerReads(), 0u) << "the idle card sends the freeze on at once";
  EXPECT_FALSE(suspended(gameA));
  EXPECT_FALSE(suspended(gameB));
  EXPECT_TRUE(suspended(heldElsewhere)) << "suspended by someone else: stays so";
}

TEST_F(Freeze, BusyCardRestartsTheRunOfIdleReads) {
  // With the register at 0 the freeze keeps reading and does not finish until the predicate below
  // changes the value.
  console().memory().setMemoryCardRegister(0);
  u32 readsWhenIdle = 0;
  bool frozen = false;
  const SceUID thread = console().scheduler().createThread("freezer", 0x30, 0, [&] {
    velmora::freezeGame();
    frozen = true;
    return 0;
  });
  // Taken before the thread starts, so every sleep between the reads falls inside the measured
  // span.
  const u64 started = console().now();
  console().scheduler().startThread(thread);
  ASSERT_TRUE(console().runUntil(
      [&] {
        // The switch happens once, as readsWhenIdle is no longer 0 afterwards. If it is made at 10
        // reads, the freeze must end at 10 + 999 = 1009.
        if (readsWhenIdle == 0 && registerReads() >= 10) {
          readsWhenIdle = registerReads();
          console().memory().setMemoryCardRegister(0x2000 | 0x1);
        }
        return frozen;
      },
      1'000'000));
  // The busy read that ended the wait for it counts as the first of the run.
  EXPECT_EQ(registerReads(), readsWhenIdle + 999);
  // Each read is followed by the kernel's shortest sleep.
  EXPECT_GE(console().now() - started, u64{registerReads()} * model::kShortestDelayMicroseconds);
}

// One row for CardWait: the console's bridge values, how the two devctls answer, and the register
// reads and emulated card calls that must follow.
struct CardCase {
  const char* what;
  s32 bridgeModel;
  s32 bridgeBoot;
  bool answerCard;  // "mscmhc0:" answers (else its devctl fails)
  // Handed back only when answerCard is set. Among the rows with an answer, 1 leads to the
  // register reads, while 0 and 2 end the wait without one.
  u32 cardOutput;
  bool answerEmulated;
  bool emulatedFailsFirst;
  // Either 1000, the full run of idle reads, or 0 when the register is not consulted.
  u32 registerReads;
  usize emulatedCalls;
};

class CardWait : public Freeze, public testing::WithParamInterface<CardCase> {
 protected:
  // Empty on purpose: the inherited SetUp would boot with the default configuration, and the
  // bridge values have to be in place before the boot.
  void SetUp() override {}
};

TEST_P(CardWait, WaitsAsTheCardAsks) {
  const CardCase& c = GetParam();
  model::ConsoleConfig config = defaultConfig();
  config.bridgeModelNumber = c.bridgeModel;
  config.bridgeBootSource = c.bridgeBoot;
  boot(config);
  if (c.answerCard) {
    console().io().answerDevctl("mscmhc0:", 0x02025806, 0, c.cardOutput);
  } else {
    console().io().injectFault(model::IoFault::failing(model::IoCall::Devctl, "mscmhc0:", -1));
  }
  if (c.answerEmulated) console().io().answerDevctl("mscmhcemu0:", 0x02025801, 0, 4);
  if (c.emulatedFailsFirst) {
    // Without everyTimeAfter the fault hits one call only, so the retry gets the answer set above
    // and the call count becomes 2.
    console().io().injectFault(model::IoFault::failing(model::IoCall::Devctl, "mscmhcemu0:", -1));
  }
  inThread([] {
    velmora::freezeGame();
    velmora::thawGame();
  });
  EXPECT_EQ(registerReads(), c.registerReads);
  EXPECT_EQ(console().io().callCount(model::IoCall::Devctl, "mscmhcemu0:"), c.emulatedCalls);
}

// The emulated card is asked only where model 4 and boot source 0x50 come together; the last row
// has the model alone and expects no call. In the 0x50 rows the failing card devctl does not lead
// to register reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardWait,
    testing::Values(CardCase{"card devctl fails", 1, 0x20, false, 0, false, false, 1000, 0},
                    CardCase{"card asks for the register", 1, 0x20, true, 1, false, false, 1000, 0},
                    CardCase{"card idle", 1, 0x20, true, 0, false, false, 0, 0},
                    CardCase{"card answers 2", 1, 0x20, true, 2, false, false, 0, 0},
                    CardCase{"emulated card idle", 4, 0x50, false, 0, true, false, 0, 1},
                    CardCase{"emulated card, first try fails", 4, 0x50, false, 0, true, true, 0, 2},
                    CardCase{"bridge model 4 alone", 4, 0x20, true, 0, false, false, 0, 0}),
    [](const testing::TestParamInfo<CardCase>& param) {
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "card
      // answers 2" becomes "card_answers_2".
      std::string name = param.param.what;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(Freeze, HoldKeepsExactlyTheUserThreads) {
  struct Case {
    u32 attribute;
    bool held;
  };
  // A thread is held when its attribute has 0x80 as the top byte and 0xFF as the lowest. The bits
  // between do not matter, as 0x80FFFFFF shows, while 0x810000FF and 0x800000FE each miss by one
  // bit.
  const Case cases[] = {{0x800000FF, true},  {0x80FFFFFF, true},  {0x80000000, false},
                        {0x000000FF, false}, {0x810000FF, false}, {0x800000FE, false}};
  std::vector<SceUID> ids;
  for (const Case& c : cases) ids.push_back(spawn("t" + std::to_string(ids.size()), c.attribute));
  console().runFor(5000);
  std::vector<bool> heldMeanwhile;
  s32 holdResult = -9;
  inThread([&] {
    holdResult = velmora::holdUserThreads();
    for (SceUID id : ids) heldMeanwhile.push_back(suspended(id));
    velmora::releaseUserThreads();
  });
  EXPECT_EQ(holdResult, 0);
  for (usize i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(heldMeanwhile[i], cases[i].held) << std::hex << cases[i].attribute;
    EXPECT_FALSE(suspended(ids[i]));
  }
}

struct ResetCase {
  s32 type;
  const char* argument;  // null: none
  const char* key;       // null: none
};

TEST_F(Freeze, ResetLaunchesWithTheRecordOfTheTitleType) {
  const std::string file = "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP";
  ASSERT_EQ(file.size(), 33u);
  const char* disc = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
  // Types 0x120 to 0x125 pass the disc's boot file as argument although the launch path stays the
  // given file. The last two types launch with neither argument nor key.
  const ResetCase cases[] = {
      {0x120, disc, "game"},          {0x123, disc, "umdemu"},        {0x125, disc, "umdemu"},
      {0x141, file.c_str(), "game"},  {0x152, file.c_str(), "game"},  {0x144, file.c_str(), "pops"},
      {0x155, file.c_str(), "pops"},  {0x200, nullptr, nullptr},      {0x110, nullptr, nullptr},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
    EXPECT_EQ(velmora::resetGame(c.type, file.c_str()), 0);
    ASSERT_FALSE(console().io().titleLaunches().empty());
    // Launches pile up over the loop, so the newest belongs to this row.
    const model::TitleLaunch& launch = console().io().titleLaunches().back();
    EXPECT_EQ(launch.applicationType, c.type);
    EXPECT_EQ(launch.path, file);
    ASSERT_TRUE(launch.hadRecord);
    const platform::LaunchParams& r = launch.record;
    EXPECT_EQ(r.size, 36u);
    if (c.argument == nullptr) {
      EXPECT_EQ(r.argumentSize, 0u);
      EXPECT_EQ(r.arguments, 0u);
    } else {
      // The size counts the terminating zero: the 32 characters of the disc path give 33.
      EXPECT_EQ(r.argumentSize, std::string(c.argument).size() + 1);
      EXPECT_EQ(console().memory().readString(r.arguments), c.argument);
    }
    if (c.key == nullptr) {
      EXPECT_EQ(r.key, 0u);
    } else {
      EXPECT_EQ(console().memory().readString(r.key), c.key);
    }
    // The OR is 0 only if all five fields are.
    EXPECT_EQ(r.vshArgumentSize | r.vshArguments | r.configFile | r.unknown1 | r.unknown2, 0u);
  }
  // Index 3 is the 0x141 row, whose 33-character path plus its zero makes 34.
  EXPECT_EQ(console().io().titleLaunches()[3].record.argumentSize, 34u);
}

TEST_F(Freeze, ResetRefusesAFileTooLongForItsRecord) {
  // 5 + 300 + 10 = 315 characters.
  const std::string file = "ms0:/" + std::string(300, 'a') + "/EBOOT.PBP";
  // The result is 0 here too, so the empty launch list is what shows the refusal.
  EXPECT_EQ(velmora::resetGame(0x141, file.c_str()), 0);
  EXPECT_TRUE(console().io().titleLaunches().empty());
}

}  // namespace
}  // namespace core_test
